// The service-answer target's seed corpus (answers as the account service gives them, and
// broken ones) and the words of JSON and of the answers' fields.

#include "tests/common/fuzz/FuzzTarget.h"

namespace velorin::test::fuzz
{
namespace
{
std::vector<std::string> answers()
{
    return {
        R"({"meta": {"count": 1, "status": 200}, "data": [{"api_key": "key-1", "token": "token-1"}]})",
        R"({"meta": {"count": 2, "status": 200}, "data": [)"
        R"({"product_id": 7, "product_name": "Drum Kit", "product_shop_link": "https://shop.example/7",)"
        R"( "product_image_url": "http://images.example/7.png", "serial_registration_id": 700,)"
        R"( "registration_date": 1700000000,)"
        R"( "soundbanks": [{"id": 11, "name": "Drums1", "size_mb": 1}, {"id": 12, "name": "Drums2", "size_mb": 2}],)"
        R"( "soundbank_properties": ["  Drums One ", "Drums\tTwo\n"]},)"
        R"({"product_id": 8, "product_name": "Keys", "serial_registration_id": 800, "registration_date": 1600000000,)"
        R"( "soundbanks": [{"id": 21, "name": "Keys", "size_mb": 3}], "soundbank_properties": ["Keys"]}]})",
        R"({"meta": {"status": 401, "message": "Invalid email or password"}})",
        R"({"meta": {"status": 404, "message": "Not found"}})",
        R"({"meta": {"count": 0, "status": 200}, "data": []})",
        R"({"data": [{"product_id": 12.7, "product_name": 5, "soundbanks": [{"size_mb": 4294967297}], "soundbank_properties": ["a", 5]}]})",
        R"({"data": [{"api_key": "\u00e9\ud83c\udfb9", "token": "\ud800"}]})",
        R"({"meta": {"message": {"nested": [1, 2, 3]}}, "data": "x"})",
        "<html><body>502 Bad Gateway</body></html>",
        // Text that is not UTF-8 inside strings: the conversions must not read past it.
        "{\"data\": [{\"product_name\": \"\xf0\x9f\", \"soundbank_properties\": [\"\xc3\"]}]}",
        "{\"meta\": {\"message\": \"caf\xe9\"}}",
        // Inputs that once found faults: an integer too long for the framework's JSON reader,
        // and nesting deep enough to run its recursion off the stack.
        R"({"datasoundbank_":)" + std::string (65, '1') + R"( [{"api_key": "\u00e9", "token": "\ud800"}]})",
        R"({"meta": {"message": "M"}, "x": )" + std::string (60000, '[') + std::string (60000, ']') + "}",
        R"({"data": [{"api_key": "\u00e9\u00e9\ud83c\ud801"}], "meta": {"message": "\ud83c\ud801"}})",
        R"({"data": [{"product_id": -9.3e18, "soundbanks": [{"id": 2.17778e+126}]}]})",
    };
}

std::vector<std::string> jsonWords()
{
    return { "{", "}", "[", "]", ":", ",", "\"", "\\u", "\\ud800", "null", "true", "false", "-0", "1e999",
             "9223372036854775808", "\"meta\"", "\"data\"", "\"message\"", "\"status\"", "\"api_key\"", "\"token\"",
             "\"product_name\"", "\"soundbanks\"", "\"size_mb\"", "\"soundbank_properties\"", "\"product_shop_link\"",
             std::string (1, '\0'), "\xf0\x9f", "\xc3" };
}
} // namespace

const Target target { [] { return textSeeds ("answer", ".json", answers()); }, noFieldOffsets, jsonWords };
} // namespace velorin::test::fuzz
