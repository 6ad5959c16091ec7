// Fuzz entry point of the service's JSON answers: the input is the body of an answer. It is read
// as a sign-in answer and as a product list the way the client reads a successful answer (its
// texts then become the program's strings and addresses), and as the body of a failed answer,
// whose error object the service layer turns into the texts for the user and the log. Broken
// promises abort, so the fuzzer reports them like crashes.

#include "downloader/service/CpprestHelpers.h"
#include "downloader/service/model/CredentialModels.h"
#include "downloader/service/model/ProductModels.h"
#include "tests/common/fuzz/FuzzTarget.h"

#include <sstream>

namespace
{
namespace model = org::openapitools::client::model;
using org::openapitools::client::api::ApiException;

using velorin::test::fuzz::check;

void useText (const utility::string_t& text)
{
    const auto converted = fromUtilityString (text);
    check (converted.getNumBytesAsUTF8() <= text.size() * 3, "a text grows at most by replacement characters");
}

void useTexts (const model::CredentialsResponse& answer)
{
    for (const auto& credentials : answer.getData())
        if (credentials != nullptr)
        {
            useText (credentials->getApiKey());
            useText (credentials->getToken());
        }
}

void useTexts (const model::UserProductsResponse& answer)
{
    for (const auto& product : answer.getData())
    {
        if (product == nullptr)
            continue;

        useText (product->getProductName());

        for (const auto& link : { product->getProductShopLink(), product->getProductImageUrl() })
        {
            const juce::URL url (fromUtilityString (link));
            juce::ignoreUnused (url.getScheme(), url.getDomain());
        }

        for (const auto& bank : product->getSoundbanks())
            if (bank != nullptr)
                useText (bank->getName());

        for (const auto& title : product->getSoundbankProperties())
            useText (title);
    }
}

/** Reads the body as a successful answer of the model's kind; what the reading throws is
    described the way the service layer describes it. */
template <typename Answer>
void readAnswer (const std::string& body)
{
    try
    {
        Answer answer;
        answer.fromJson (web::json::value::parse (body));
        useTexts (answer);
    }
    catch (const std::exception& e)
    {
        const auto info = describeException (e, {});
        check (info.technicalMessage.isNotEmpty(), "a failure has a technical text");
    }
}

void readErrorObject (const std::string& body)
{
    const ApiException failure (401, "error calling listProducts: Unauthorized", std::make_shared<std::stringstream> (body));
    const auto info = describeException (failure, { { 401, "Customer not found." } });
    check (info.userMessage == "Customer not found.", "the status chooses the user text");
    check (info.statusCode == 401, "the status is kept");

    web::http::http_response response (web::http::status_codes::InternalError);
    response.set_body (body, "application/json");
    const auto answer = describeErrorResponse (response, {});
    check (answer.statusCode == 500, "the answer's status is kept");
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const std::string body (reinterpret_cast<const char*> (data), size);
    readAnswer<model::CredentialsResponse> (body);
    readAnswer<model::UserProductsResponse> (body);
    readErrorObject (body);
    return 0;
}
