#include "downloader/service/model/HttpContent.h"

namespace org::openapitools::client::model
{
utility::string_t HttpContent::getContentDisposition() const { return contentDisposition; }
void HttpContent::setContentDisposition (const utility::string_t& value) { contentDisposition = value; }
utility::string_t HttpContent::getName() const { return name; }
void HttpContent::setName (const utility::string_t& value) { name = value; }
utility::string_t HttpContent::getFileName() const { return fileName; }
void HttpContent::setFileName (const utility::string_t& value) { fileName = value; }
utility::string_t HttpContent::getContentType() const { return contentType; }
void HttpContent::setContentType (const utility::string_t& value) { contentType = value; }
std::shared_ptr<std::istream> HttpContent::getData() const { return data; }
void HttpContent::setData (std::shared_ptr<std::istream> value) { data = std::move (value); }

void HttpContent::writeTo (std::ostream& stream)
{
    if (data == nullptr)
        return;

    data->clear();
    data->seekg (0, std::ios::beg);
    stream << data->rdbuf();
}
} // namespace org::openapitools::client::model
