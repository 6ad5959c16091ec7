#pragma once

#include <cpprest/details/basic_types.h>

#include <istream>
#include <memory>

namespace org::openapitools::client::model
{
/** One part of a multipart/form-data body: its disposition, name, file name, content type and
    data stream. Not thread-safe; a part belongs to the request that builds it. */
class HttpContent
{
public:
    virtual ~HttpContent() = default;

    virtual utility::string_t getContentDisposition() const;
    virtual void setContentDisposition (const utility::string_t& value);
    virtual utility::string_t getName() const;
    virtual void setName (const utility::string_t& value);
    virtual utility::string_t getFileName() const;
    virtual void setFileName (const utility::string_t& value);
    virtual utility::string_t getContentType() const;
    virtual void setContentType (const utility::string_t& value);
    virtual std::shared_ptr<std::istream> getData() const;
    virtual void setData (std::shared_ptr<std::istream> value);

    /** Rewinds the data stream and copies all of it to the output; does nothing without data. */
    virtual void writeTo (std::ostream& stream);

private:
    utility::string_t contentDisposition, name, fileName, contentType;
    std::shared_ptr<std::istream> data;
};
} // namespace org::openapitools::client::model
