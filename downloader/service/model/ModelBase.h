#pragma once

#include "downloader/service/model/HttpContent.h"
#include "downloader/service/model/MultipartFormData.h"

#include <cpprest/json.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace org::openapitools::client::model
{
/** Base of the service's JSON models, and the conversion rules for every kind of value they hold.

    Reading: a missing or null member leaves a field unset; a member of the wrong kind stores the
    kind's default, still marks the field set and makes fromJson return false. An int64 member
    that is not a number throws web::json::json_exception ("not a number"), which fails the whole
    read. Models carry no locks: one thread fills a model, others only read it afterwards. */
class ModelBase
{
public:
    virtual ~ModelBase() = default;

    virtual void validate() = 0;
    virtual web::json::value toJson() const = 0;
    virtual bool fromJson (const web::json::value& json) = 0;
    virtual void toMultipart (std::shared_ptr<MultipartFormData> multipart, const utility::string_t& namePrefix) const = 0;
    virtual bool fromMultiPart (std::shared_ptr<MultipartFormData> multipart, const utility::string_t& namePrefix) = 0;
    /** Whether the model as a whole is marked set; nothing marks it, so this is false. */
    virtual bool isSet() const { return false; }

    //==============================================================================
    static web::json::value toJson (int32_t value);
    static web::json::value toJson (int64_t value);
    static web::json::value toJson (const utility::string_t& value);
    static web::json::value toJson (const std::vector<utility::string_t>& values);

    template <typename T>
    static web::json::value toJson (const std::shared_ptr<T>& model)
    {
        return model != nullptr ? model->toJson() : web::json::value::null();
    }

    template <typename T>
    static web::json::value toJson (const std::vector<std::shared_ptr<T>>& models)
    {
        auto array = web::json::value::array (models.size());
        for (size_t i = 0; i < models.size(); ++i)
            array[i] = toJson (models[i]);
        return array;
    }

    static bool fromJson (const web::json::value& json, int32_t& value);
    static bool fromJson (const web::json::value& json, int64_t& value);
    static bool fromJson (const web::json::value& json, utility::string_t& value);
    static bool fromJson (const web::json::value& json, std::vector<utility::string_t>& values);

    template <typename T>
    static bool fromJson (const web::json::value& json, std::shared_ptr<T>& model)
    {
        model = std::make_shared<T>();
        return model->fromJson (json);
    }

    template <typename T>
    static bool fromJson (const web::json::value& json, std::vector<std::shared_ptr<T>>& models)
    {
        models.clear();

        if (! json.is_array())
            return false;

        bool ok = true;
        for (const auto& element : json.as_array())
        {
            auto model = std::make_shared<T>();
            ok = model->fromJson (element) && ok;
            models.push_back (std::move (model));
        }
        return ok;
    }

    static std::shared_ptr<HttpContent> toHttpContent (const utility::string_t& name, int32_t value, const utility::string_t& contentType = {});
    static std::shared_ptr<HttpContent> toHttpContent (const utility::string_t& name, int64_t value, const utility::string_t& contentType = {});
    static std::shared_ptr<HttpContent> toHttpContent (const utility::string_t& name, const utility::string_t& value, const utility::string_t& contentType = {});
    static std::shared_ptr<HttpContent> toHttpContent (const utility::string_t& name, const web::json::value& json, const utility::string_t& contentType = {});
    /** A copy of the part under a new name, sharing its data stream; an empty part without one. */
    static std::shared_ptr<HttpContent> toHttpContent (const utility::string_t& name, const std::shared_ptr<HttpContent>& part);

    template <typename T>
    static std::shared_ptr<HttpContent> toHttpContent (const utility::string_t& name, const std::shared_ptr<T>& model,
                                                       const utility::string_t& contentType = "application/json")
    {
        return toHttpContent (name, toJson (model), contentType);
    }

    template <typename T>
    static std::shared_ptr<HttpContent> toHttpContent (const utility::string_t& name, const std::vector<T>& values,
                                                       const utility::string_t& contentType = {})
    {
        return toHttpContent (name, toJson (values), contentType);
    }

    static bool fromHttpContent (const std::shared_ptr<HttpContent>& part, utility::string_t& value);
    static bool fromHttpContent (const std::shared_ptr<HttpContent>& part, int32_t& value);
    static bool fromHttpContent (const std::shared_ptr<HttpContent>& part, int64_t& value);

    template <typename T>
    static bool fromHttpContent (const std::shared_ptr<HttpContent>& part, std::shared_ptr<T>& model)
    {
        utility::string_t text;
        if (! fromHttpContent (part, text))
            return false;
        return fromJson (web::json::value::parse (text), model);
    }

    /** Reads a decimal whole number the way stream input does; false (and 0) when there is none. */
    static bool fromString (const utility::string_t& text, int32_t& value);
    static bool fromString (const utility::string_t& text, int64_t& value);

    /** The prefix with a "." appended when it is not empty and does not already end in one. */
    static utility::string_t partPrefix (const utility::string_t& namePrefix);

protected:
    /** Writes a set field as the member `key`. */
    template <typename T>
    static void writeMember (web::json::value& json, const char* key, const T& value, bool isSetFlag)
    {
        if (isSetFlag)
            json[key] = toJson (value);
    }

    /** Adds a set field as the part prefix + key. */
    template <typename T>
    static void writePart (MultipartFormData& form, const utility::string_t& prefix, const char* key, const T& value, bool isSetFlag)
    {
        if (isSetFlag)
            form.add (toHttpContent (prefix + key, value));
    }

    /** Adds a set, non-null nested model as a JSON part named prefix + key. */
    template <typename T>
    static void writePart (MultipartFormData& form, const utility::string_t& prefix, const char* key, const std::shared_ptr<T>& model, bool isSetFlag)
    {
        if (isSetFlag && model != nullptr)
            form.add (toHttpContent (prefix + key, model));
    }

    /** Reads the member `key` of an object into a field when it is present and not null. */
    template <typename T>
    static bool readMember (const web::json::value& json, const char* key, T& field, bool& isSetFlag)
    {
        if (! json.is_object() || ! json.has_field (key))
            return true;

        const auto& member = json.at (key);
        if (member.is_null())
            return true;

        const bool ok = fromJson (member, field);
        isSetFlag = true;
        return ok;
    }

    /** Reads a field back from the part named prefix + key when the form has one. */
    template <typename T>
    static bool readPart (const MultipartFormData& form, const utility::string_t& prefix, const char* key, T& field, bool& isSetFlag)
    {
        const auto name = prefix + key;
        if (! form.hasContent (name))
            return true;

        const bool ok = fromHttpContent (form.getContent (name), field);
        isSetFlag = true;
        return ok;
    }

    /** List fields are marked set from their part; their elements are not read back. */
    template <typename T>
    static bool readPart (const MultipartFormData& form, const utility::string_t& prefix, const char* key, std::vector<T>& field, bool& isSetFlag)
    {
        if (form.hasContent (prefix + key))
        {
            field.clear();
            isSetFlag = true;
        }
        return true;
    }
};

//==============================================================================
/** A model whose four conversions walk one list of its fields. Derived names each field once, in
    member order, in
        template <typename Model, typename Visit> static void forEachField (Model& model, Visit&& visit)
    calling visit (key, field, isSetFlag) per field; Model is Derived or const Derived. */
template <typename Derived>
class FieldListModel : public ModelBase
{
public:
    void validate() override {}

    web::json::value toJson() const override
    {
        auto json = web::json::value::object();
        Derived::forEachField (self(), [&json] (const char* key, const auto& field, bool isSetFlag)
                               { writeMember (json, key, field, isSetFlag); });
        return json;
    }

    bool fromJson (const web::json::value& json) override
    {
        bool ok = true;
        Derived::forEachField (self(), [&json, &ok] (const char* key, auto& field, bool& isSetFlag)
                               { ok = readMember (json, key, field, isSetFlag) && ok; });
        return ok;
    }

    void toMultipart (std::shared_ptr<MultipartFormData> form, const utility::string_t& namePrefix) const override
    {
        const auto prefix = partPrefix (namePrefix);
        Derived::forEachField (self(), [&form, &prefix] (const char* key, const auto& field, bool isSetFlag)
                               { writePart (*form, prefix, key, field, isSetFlag); });
    }

    bool fromMultiPart (std::shared_ptr<MultipartFormData> form, const utility::string_t& namePrefix) override
    {
        const auto prefix = partPrefix (namePrefix);
        bool ok = true;
        Derived::forEachField (self(), [&form, &prefix, &ok] (const char* key, auto& field, bool& isSetFlag)
                               { ok = readPart (*form, prefix, key, field, isSetFlag) && ok; });
        return ok;
    }

private:
    Derived& self() { return static_cast<Derived&> (*this); }
    const Derived& self() const { return static_cast<const Derived&> (*this); }
};

//==============================================================================
/** The "meta" object the service sends with its lists: two numbers the downloader does not use. */
class ResponseMeta : public FieldListModel<ResponseMeta>
{
public:
    int32_t getCount() const { return count; }
    void setCount (int32_t value) { count = value; countIsSet = true; }
    bool countIsSetFlag() const { return countIsSet; }
    int32_t getStatus() const { return status; }
    void setStatus (int32_t value) { status = value; statusIsSet = true; }
    bool statusIsSetFlag() const { return statusIsSet; }

private:
    friend class FieldListModel<ResponseMeta>;

    template <typename Model, typename Visit>
    static void forEachField (Model& model, Visit&& visit)
    {
        visit ("count", model.count, model.countIsSet);
        visit ("status", model.status, model.statusIsSet);
    }

    int32_t count = 0;
    bool countIsSet = false;
    int32_t status = 0;
    bool statusIsSet = false;
};
} // namespace org::openapitools::client::model
