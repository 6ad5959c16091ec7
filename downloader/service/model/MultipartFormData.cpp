#include "downloader/service/model/MultipartFormData.h"

#include <boost/uuid/random_generator.hpp>
#include <boost/uuid/uuid_io.hpp>

namespace org::openapitools::client::model
{
MultipartFormData::MultipartFormData()
{
    // random_generator seeds itself from the operating system's random source.
    boost::uuids::random_generator generator;
    boundary = boost::uuids::to_string (generator());
}

void MultipartFormData::writeTo (std::ostream& stream)
{
    for (const auto& content : contents)
    {
        stream << "\r\n--" << boundary << "\r\n";
        stream << "Content-Disposition: " << content->getContentDisposition();

        if (const auto name = content->getName(); ! name.empty())
            stream << "; name=\"" << name << "\"";

        if (const auto fileName = content->getFileName(); ! fileName.empty())
            stream << "; filename=\"" << fileName << "\"";

        stream << "\r\n";

        if (const auto type = content->getContentType(); ! type.empty())
            stream << "Content-Type: " << type << "\r\n";

        stream << "\r\n";

        if (auto data = content->getData())
        {
            data->clear();
            data->seekg (0, std::ios::end);
            const auto length = static_cast<std::streamoff> (data->tellg());
            data->seekg (0, std::ios::beg);
            std::string bytes (static_cast<size_t> (std::max<std::streamoff> (length, 0)), '\0');
            data->read (bytes.data(), static_cast<std::streamsize> (bytes.size()));
            stream.write (bytes.data(), data->gcount());
        }
    }

    stream << "\r\n--" << boundary << "--\r\n";
}

void MultipartFormData::add (std::shared_ptr<HttpContent> content)
{
    contents.push_back (content);
    contentLookup[content->getName()] = content;
}

utility::string_t MultipartFormData::getBoundary() { return boundary; }

std::shared_ptr<HttpContent> MultipartFormData::getContent (const utility::string_t& name) const
{
    const auto found = contentLookup.find (name);
    return found != contentLookup.end() ? found->second : nullptr;
}

bool MultipartFormData::hasContent (const utility::string_t& name) const
{
    return contentLookup.count (name) != 0;
}
} // namespace org::openapitools::client::model
