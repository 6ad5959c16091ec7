#pragma once

#include "downloader/service/model/ModelBase.h"

namespace org::openapitools::client::model
{
/** The "meta" object of a sign-in answer. */
class CredentialsResponse_meta : public ModelBase
{
public:
    void validate() override {}
    web::json::value toJson() const override;
    bool fromJson (const web::json::value& json) override;
    void toMultipart (std::shared_ptr<MultipartFormData> multipart, const utility::string_t& namePrefix) const override;
    bool fromMultiPart (std::shared_ptr<MultipartFormData> multipart, const utility::string_t& namePrefix) override;

    int32_t getCount() const { return count; }
    void setCount (int32_t value) { count = value; countIsSet = true; }
    int32_t getStatus() const { return status; }
    void setStatus (int32_t value) { status = value; statusIsSet = true; }

private:
    int32_t count = 0;
    bool countIsSet = false;
    int32_t status = 0;
    bool statusIsSet = false;
};

/** One set of account credentials: the api key and the token. */
class Credentials : public ModelBase
{
public:
    void validate() override {}
    web::json::value toJson() const override;
    bool fromJson (const web::json::value& json) override;
    void toMultipart (std::shared_ptr<MultipartFormData> multipart, const utility::string_t& namePrefix) const override;
    bool fromMultiPart (std::shared_ptr<MultipartFormData> multipart, const utility::string_t& namePrefix) override;

    utility::string_t getApiKey() const { return apiKey; }
    void setApiKey (const utility::string_t& value) { apiKey = value; apiKeyIsSet = true; }
    bool apiKeyIsSetFlag() const { return apiKeyIsSet; }
    utility::string_t getToken() const { return token; }
    void setToken (const utility::string_t& value) { token = value; tokenIsSet = true; }
    bool tokenIsSetFlag() const { return tokenIsSet; }

private:
    utility::string_t apiKey;
    bool apiKeyIsSet = false;
    utility::string_t token;
    bool tokenIsSet = false;
};

/** The answer of a sign-in: "meta" and the "data" list of credentials. */
class CredentialsResponse : public ModelBase
{
public:
    void validate() override {}
    web::json::value toJson() const override;
    bool fromJson (const web::json::value& json) override;
    void toMultipart (std::shared_ptr<MultipartFormData> multipart, const utility::string_t& namePrefix) const override;
    bool fromMultiPart (std::shared_ptr<MultipartFormData> multipart, const utility::string_t& namePrefix) override;

    std::shared_ptr<CredentialsResponse_meta> getMeta() const { return meta; }
    void setMeta (const std::shared_ptr<CredentialsResponse_meta>& value) { meta = value; metaIsSet = true; }
    bool metaIsSetFlag() const { return metaIsSet; }
    std::vector<std::shared_ptr<Credentials>>& getData() { return data; }
    const std::vector<std::shared_ptr<Credentials>>& getData() const { return data; }
    void setData (const std::vector<std::shared_ptr<Credentials>>& value) { data = value; dataIsSet = true; }
    bool dataIsSetFlag() const { return dataIsSet; }

private:
    std::shared_ptr<CredentialsResponse_meta> meta;
    bool metaIsSet = false;
    std::vector<std::shared_ptr<Credentials>> data;
    bool dataIsSet = false;
};
} // namespace org::openapitools::client::model
