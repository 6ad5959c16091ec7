#include "downloader/service/model/ModelBase.h"

#include <sstream>

namespace org::openapitools::client::model
{
web::json::value ModelBase::toJson (int32_t value) { return web::json::value::number (value); }
web::json::value ModelBase::toJson (int64_t value) { return web::json::value::number (value); }
web::json::value ModelBase::toJson (const utility::string_t& value) { return web::json::value::string (value); }

web::json::value ModelBase::toJson (const std::vector<utility::string_t>& values)
{
    auto array = web::json::value::array (values.size());
    for (size_t i = 0; i < values.size(); ++i)
        array[i] = web::json::value::string (values[i]);
    return array;
}

bool ModelBase::fromJson (const web::json::value& json, int32_t& value)
{
    if (json.is_integer())
    {
        // Only the low 32 bits are kept, as the service's 32-bit fields are read elsewhere.
        value = static_cast<int32_t> (static_cast<uint32_t> (static_cast<uint64_t> (json.as_number().to_int64())));
        return true;
    }

    value = 0;
    return false;
}

bool ModelBase::fromJson (const web::json::value& json, int64_t& value)
{
    // as_number throws json_exception ("not a number") for every other kind.
    const auto number = json.as_number();
    if (number.is_integral())
    {
        value = number.to_int64();
        return true;
    }

    // A fraction is cut towards zero; a number beyond the 64-bit range (or not finite) has no
    // such value and reads as a failed field.
    constexpr double limit = 9223372036854775808.0; // 2^63
    const auto real = number.to_double();
    if (! (real > -limit && real < limit))
    {
        value = 0;
        return false;
    }

    value = static_cast<int64_t> (real);
    return true;
}

bool ModelBase::fromJson (const web::json::value& json, utility::string_t& value)
{
    if (json.is_string())
    {
        value = json.as_string();
        return true;
    }

    value.clear();
    return false;
}

bool ModelBase::fromJson (const web::json::value& json, std::vector<utility::string_t>& values)
{
    values.clear();

    if (! json.is_array())
        return false;

    bool ok = true;
    for (const auto& element : json.as_array())
    {
        utility::string_t text;
        ok = fromJson (element, text) && ok;
        values.push_back (std::move (text));
    }
    return ok;
}

//==============================================================================
namespace
{
    std::shared_ptr<HttpContent> makePart (const utility::string_t& name, std::string bytes, const utility::string_t& contentType)
    {
        auto part = std::make_shared<HttpContent>();
        part->setName (name);
        part->setContentDisposition ("form-data");
        part->setContentType (contentType);
        part->setData (std::make_shared<std::stringstream> (std::move (bytes)));
        return part;
    }
} // namespace

std::shared_ptr<HttpContent> ModelBase::toHttpContent (const utility::string_t& name, int32_t value, const utility::string_t& contentType)
{
    return makePart (name, std::to_string (value), contentType);
}

std::shared_ptr<HttpContent> ModelBase::toHttpContent (const utility::string_t& name, int64_t value, const utility::string_t& contentType)
{
    return makePart (name, std::to_string (value), contentType);
}

std::shared_ptr<HttpContent> ModelBase::toHttpContent (const utility::string_t& name, const utility::string_t& value, const utility::string_t& contentType)
{
    return makePart (name, value, contentType);
}

std::shared_ptr<HttpContent> ModelBase::toHttpContent (const utility::string_t& name, const web::json::value& json, const utility::string_t& contentType)
{
    return makePart (name, json.serialize(), contentType);
}

std::shared_ptr<HttpContent> ModelBase::toHttpContent (const utility::string_t& name, const std::shared_ptr<HttpContent>& part)
{
    auto copy = std::make_shared<HttpContent>();

    if (part != nullptr)
    {
        copy->setName (name);
        copy->setContentDisposition (part->getContentDisposition());
        copy->setContentType (part->getContentType());
        copy->setData (part->getData());
        copy->setFileName (part->getFileName());
    }
    return copy;
}

bool ModelBase::fromHttpContent (const std::shared_ptr<HttpContent>& part, utility::string_t& value)
{
    if (part == nullptr)
        return false;

    // A part without a data stream reads as empty text.
    value.clear();
    if (auto data = part->getData())
    {
        data->clear();
        data->seekg (0, std::ios::beg);
        std::ostringstream bytes;
        bytes << data->rdbuf();
        value = bytes.str();
    }
    return true;
}

bool ModelBase::fromHttpContent (const std::shared_ptr<HttpContent>& part, int32_t& value)
{
    utility::string_t text;
    if (! fromHttpContent (part, text))
        return false;
    return fromString (text, value);
}

bool ModelBase::fromHttpContent (const std::shared_ptr<HttpContent>& part, int64_t& value)
{
    utility::string_t text;
    if (! fromHttpContent (part, text))
        return false;
    return fromString (text, value);
}

namespace
{
    template <typename Int>
    bool readWholeNumber (const utility::string_t& text, Int& value)
    {
        std::istringstream stream (text);
        Int number {};
        stream >> number;
        value = stream.fail() ? Int {} : number;
        return ! stream.fail();
    }
} // namespace

bool ModelBase::fromString (const utility::string_t& text, int32_t& value) { return readWholeNumber (text, value); }
bool ModelBase::fromString (const utility::string_t& text, int64_t& value) { return readWholeNumber (text, value); }

utility::string_t ModelBase::partPrefix (const utility::string_t& namePrefix)
{
    if (namePrefix.empty() || namePrefix.back() == '.')
        return namePrefix;
    return namePrefix + ".";
}
} // namespace org::openapitools::client::model
