/*
 * Pins down how the service's model classes turn JSON and multipart forms into fields and back,
 * without a server. Reading is mostly lenient: a value of the wrong type makes fromJson return
 * false while the other fields are still read, but a non-number in a 64-bit integer field throws.
 * Fields carry a flag that tells whether they were present, and writing depends on it. The last
 * tests check the boundary and the exact bytes of a multipart body.
 */
#include "downloader/service/model/CredentialModels.h"
#include "downloader/service/model/ProductModels.h"

#include <gtest/gtest.h>

#include <regex>

using namespace org::openapitools::client::model;

namespace
{
// Returns the product even when ok is false, because the cases also check what a failed read
// leaves in the fields.
std::shared_ptr<UserProduct> readProduct (const char* json, bool& ok)
{
    auto product = std::make_shared<UserProduct>();
    ok = product->fromJson (web::json::value::parse (json));
    return product;
}
} // namespace

TEST (ModelReading, FieldConversionRules)
{
    struct Case
    {
        const char* json;
        bool expectedOk;
        std::function<void (const UserProduct&)> check;
    };

    // product_id cuts fractions towards zero, -12.7 to -12, but fails with 0 outside the 64-bit
    // range, whose minimum is about -9.22e18. 9007199254740993 is 2^53 + 1, which a double cannot
    // hold, so integers must not pass through one. size_mb refuses 3.5 and even 1e2, yet keeps
    // only the low 32 bits of an integer: 4294967297 is 2^32 + 1 and gives 1. A wrong element in a
    // list of strings leaves an empty one in its place, so the others keep their positions. A
    // member that is null counts as absent.
    const Case cases[] = {
        { R"({"product_id": 12.7})", true, [] (auto& p) { EXPECT_EQ (p.getProductId(), 12); EXPECT_TRUE (p.productIdIsSetFlag()); } },
        { R"({"product_id": -12.7})", true, [] (auto& p) { EXPECT_EQ (p.getProductId(), -12); } },
        { R"({"product_id": 2.17778e+126})", false, [] (auto& p) { EXPECT_EQ (p.getProductId(), 0); } },
        { R"({"product_id": -9.3e18})", false, [] (auto& p) { EXPECT_EQ (p.getProductId(), 0); } },
        { R"({"product_id": 9007199254740993})", true, [] (auto& p) { EXPECT_EQ (p.getProductId(), 9007199254740993LL); } },
        { R"({"product_name": 5})", false, [] (auto& p) { EXPECT_EQ (p.getProductName(), ""); EXPECT_TRUE (p.productNameIsSetFlag()); } },
        { R"({"product_name": null})", true, [] (auto& p) { EXPECT_FALSE (p.productNameIsSetFlag()); } },
        { R"({"Product_Name": "x", "productName": "y", "extra": 1})", true, [] (auto& p) { EXPECT_FALSE (p.productNameIsSetFlag()); } },
        { R"({"soundbank_properties": ["a", 5, "b"]})", false, [] (auto& p)
          { EXPECT_EQ (p.getSoundbankProperties(), (std::vector<utility::string_t> { "a", "", "b" })); } },
        { R"({"soundbank_properties": "a"})", false, [] (auto& p)
          { EXPECT_TRUE (p.getSoundbankProperties().empty()); EXPECT_TRUE (p.soundbankPropertiesIsSetFlag()); } },
        { R"({"soundbanks": [{"size_mb": 3.5}]})", false, [] (auto& p)
          { ASSERT_EQ (p.getSoundbanks().size(), 1u); EXPECT_EQ (p.getSoundbanks()[0]->getSizeMb(), 0); EXPECT_TRUE (p.getSoundbanks()[0]->sizeMbIsSetFlag()); } },
        { R"({"soundbanks": [{"size_mb": 4294967297}]})", true, [] (auto& p) { EXPECT_EQ (p.getSoundbanks()[0]->getSizeMb(), 1); } },
        { R"({"soundbanks": [{"size_mb": 1e2}]})", false, [] (auto& p) { EXPECT_EQ (p.getSoundbanks()[0]->getSizeMb(), 0); } },
        { R"({"soundbanks": [7, null]})", true, [] (auto& p)
          { ASSERT_EQ (p.getSoundbanks().size(), 2u); EXPECT_FALSE (p.getSoundbanks()[1]->idIsSetFlag()); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.json);
        bool ok = false;
        const auto product = readProduct (c.json, ok);
        EXPECT_EQ (ok, c.expectedOk);
        c.check (*product);
    }
}

TEST (ModelReading, Int64FieldHoldingTextFailsTheWholeAnswer)
{
    for (const auto* member : { R"("12")", "true", "{}", "[1]" })
    {
        SCOPED_TRACE (member);
        UserProductsResponse response;
        // Builds a whole answer such as {"data": [{"product_id": true}]}, to show that the
        // exception passes from the nested product up to the caller.
        const auto json = web::json::value::parse (std::string (R"({"data": [{"product_id": )") + member + "}]}");

        try
        {
            response.fromJson (json);
            // Reached only if fromJson returns, so a plain false instead of the exception fails
            // the test too.
            FAIL() << "no exception";
        }
        catch (const web::json::json_exception& e)
        {
            EXPECT_STREQ (e.what(), "not a number");
        }
    }
}

TEST (ModelReading, AnswerShapes)
{
    UserProductsResponse empty;
    EXPECT_TRUE (empty.fromJson (web::json::value::parse ("{}")));
    EXPECT_FALSE (empty.metaIsSetFlag());
    EXPECT_FALSE (empty.dataIsSetFlag());

    UserProductsResponse objectData;
    // A container of the wrong type fails the read but still counts as present, with no elements.
    EXPECT_FALSE (objectData.fromJson (web::json::value::parse (R"({"data": {}})")));
    EXPECT_TRUE (objectData.dataIsSetFlag());
    EXPECT_TRUE (objectData.getData().empty());

    UserProductsResponse nullData;
    // null means absent, not wrong, and does not stop meta from being read.
    EXPECT_TRUE (nullData.fromJson (web::json::value::parse (R"({"data": null, "meta": {"count": 2}})")));
    EXPECT_FALSE (nullData.dataIsSetFlag());
    EXPECT_EQ (nullData.getMeta()->getCount(), 2);

    UserProductsResponse notAnObject;
    // An array at the top level is accepted, so a true result does not prove that the answer held
    // data; the flags tell that.
    EXPECT_TRUE (notAnObject.fromJson (web::json::value::parse ("[1, 2]")));

    CredentialsResponse credentials;
    // The wrong key in the first element fails the answer as a whole, yet the second element is
    // still read.
    EXPECT_FALSE (credentials.fromJson (web::json::value::parse (R"({"data": [{"api_key": 5, "token": "t"}, {"api_key": "k2"}]})")));
    ASSERT_EQ (credentials.getData().size(), 2u);
    EXPECT_EQ (credentials.getData()[0]->getApiKey(), "");
    EXPECT_TRUE (credentials.getData()[0]->apiKeyIsSetFlag());
    EXPECT_EQ (credentials.getData()[1]->getApiKey(), "k2");
}

TEST (ModelWriting, JsonHoldsSetFieldsInKeyOrder)
{
    SoundBank bank;
    EXPECT_EQ (bank.toJson().serialize(), "{}");

    // Set in the opposite order of the expected text, so the output order must come from the keys.
    bank.setName ("Bank");
    bank.setId (3);
    EXPECT_EQ (bank.toJson().serialize(), R"({"id":3,"name":"Bank"})");
}

TEST (ModelWriting, MultipartRoundTripWithPrefixes)
{
    UserProduct product;
    product.setProductId (42);
    product.setProductName ("Ü Name");
    product.setSoundbankProperties ({ "A" });

    // A dot is added to the prefix only where it is missing, so "p" and "p." both lead to the part
    // p.product_id.
    for (const auto* prefix : { "p", "p." })
    {
        auto form = std::make_shared<MultipartFormData>();
        product.toMultipart (form, prefix);
        ASSERT_TRUE (form->hasContent ("p.product_id"));
        EXPECT_EQ (form->getContent ("p.soundbank_properties")->getContentType(), "");

        UserProduct read;
        EXPECT_TRUE (read.fromMultiPart (form, prefix));
        EXPECT_EQ (read.getProductId(), 42);
        EXPECT_EQ (read.getProductName(), "Ü Name");
        EXPECT_TRUE (read.soundbankPropertiesIsSetFlag());
    }

    auto unprefixed = std::make_shared<MultipartFormData>();
    product.toMultipart (unprefixed, "");
    EXPECT_TRUE (unprefixed->hasContent ("product_id"));

    UserProductsResponse response;
    response.setMeta (std::make_shared<UserProductsResponse_meta>());
    // A list that was set but holds nothing is still written, as the text [].
    response.setData ({});
    auto form = std::make_shared<MultipartFormData>();
    response.toMultipart (form, "");
    EXPECT_EQ (form->getContent ("meta")->getContentType(), "application/json");
    utility::string_t data;
    ModelBase::fromHttpContent (form->getContent ("data"), data);
    EXPECT_EQ (data, "[]");

    UserProductsResponse nullMeta;
    // A null object is left out of the form even though its setter was called.
    nullMeta.setMeta (nullptr);
    auto nullMetaForm = std::make_shared<MultipartFormData>();
    nullMeta.toMultipart (nullMetaForm, "");
    EXPECT_FALSE (nullMetaForm->hasContent ("meta"));
}

TEST (ModelConversions, FromStringReadsLikeStreamInput)
{
    // Leading spaces are skipped and reading stops at the first character that does not fit, so "
    // 42abc" gives 42. An expected 0 also means that the read must fail, so a valid "0" has no
    // place in this table.
    const std::pair<const char*, int64_t> cases[] = { { "  42abc", 42 }, { "-7", -7 }, { "abc", 0 }, { "", 0 } };
    for (const auto& [text, expected] : cases)
    {
        // Starts at 99 to show that a failed read writes 0 instead of leaving the variable alone.
        int64_t value = 99;
        EXPECT_EQ (ModelBase::fromString (text, value), expected != 0) << text;
        EXPECT_EQ (value, expected) << text;
    }
}

TEST (Multipart, BoundariesAreFreshVersion4Uuids)
{
    MultipartFormData a, b;
    // The fixed 4 is the UUID version; the 8, 9, a or b two groups later carries the variant bits.
    const std::regex uuid ("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
    EXPECT_TRUE (std::regex_match (a.getBoundary(), uuid)) << a.getBoundary();
    EXPECT_NE (a.getBoundary(), b.getBoundary());
}

TEST (Multipart, ByteLayout)
{
    MultipartFormData form;
    // Has a disposition and data only, so no name, file name or content type may be written for
    // it.
    auto bare = std::make_shared<HttpContent>();
    bare->setContentDisposition ("form-data");
    bare->setData (std::make_shared<std::stringstream> ("x"));
    form.add (bare);

    auto file = ModelBase::toHttpContent ("f", utility::string_t ("data"), "text/plain");
    file->setFileName ("a.txt");
    form.add (file);

    std::ostringstream out;
    form.writeTo (out);
    const auto b = form.getBoundary();
    // A line break and two dashes precede each boundary, an empty line separates headers from
    // data, and the closing boundary has two more dashes. The parts keep the order in which they
    // were added.
    EXPECT_EQ (out.str(), "\r\n--" + b + "\r\nContent-Disposition: form-data\r\n\r\nx"
                          "\r\n--" + b + "\r\nContent-Disposition: form-data; name=\"f\"; filename=\"a.txt\"\r\nContent-Type: text/plain\r\n\r\ndata"
                          "\r\n--" + b + "--\r\n");
}
