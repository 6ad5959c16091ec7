#pragma once

#include "downloader/service/model/ModelBase.h"

namespace org::openapitools::client::model
{
/** The "meta" object of a sign-in answer. */
class CredentialsResponse_meta : public ResponseMeta
{
};

/** One set of account credentials: the api key and the token. */
class Credentials : public FieldListModel<Credentials>
{
public:
    utility::string_t getApiKey() const { return apiKey; }
    void setApiKey (const utility::string_t& value) { apiKey = value; apiKeyIsSet = true; }
    bool apiKeyIsSetFlag() const { return apiKeyIsSet; }
    utility::string_t getToken() const { return token; }
    void setToken (const utility::string_t& value) { token = value; tokenIsSet = true; }
    bool tokenIsSetFlag() const { return tokenIsSet; }

private:
    friend class FieldListModel<Credentials>;

    template <typename Model, typename Visit>
    static void forEachField (Model& model, Visit&& visit)
    {
        visit ("api_key", model.apiKey, model.apiKeyIsSet);
        visit ("token", model.token, model.tokenIsSet);
    }

    utility::string_t apiKey;
    bool apiKeyIsSet = false;
    utility::string_t token;
    bool tokenIsSet = false;
};

/** The answer of a sign-in: "meta" and the "data" list of credentials. */
class CredentialsResponse : public FieldListModel<CredentialsResponse>
{
public:
    std::shared_ptr<CredentialsResponse_meta> getMeta() const { return meta; }
    void setMeta (const std::shared_ptr<CredentialsResponse_meta>& value) { meta = value; metaIsSet = true; }
    bool metaIsSetFlag() const { return metaIsSet; }
    std::vector<std::shared_ptr<Credentials>>& getData() { return data; }
    const std::vector<std::shared_ptr<Credentials>>& getData() const { return data; }
    void setData (const std::vector<std::shared_ptr<Credentials>>& value) { data = value; dataIsSet = true; }
    bool dataIsSetFlag() const { return dataIsSet; }

private:
    friend class FieldListModel<CredentialsResponse>;

    template <typename Model, typename Visit>
    static void forEachField (Model& model, Visit&& visit)
    {
        visit ("meta", model.meta, model.metaIsSet);
        visit ("data", model.data, model.dataIsSet);
    }

    std::shared_ptr<CredentialsResponse_meta> meta;
    bool metaIsSet = false;
    std::vector<std::shared_ptr<Credentials>> data;
    bool dataIsSet = false;
};
} // namespace org::openapitools::client::model
