/*
 * Checks the text protocol between a page and the command registry. An incoming message is decoded
 * into a command name and an argument object, a result or error is encoded as a JSON reply, and a
 * page address is accepted or refused by its origin. The functions share no state, so tables of
 * input and expected output cover most of it.
 */
#include "commands/page_call.h"

#include <gtest/gtest.h>

#include <string>

namespace vortixa::commands {
namespace {

// Folds both results of decoding into one string, so that a table row can expect either. A success
// reads as the name, a space and the compact arguments; an empty name therefore gives a string
// that starts with the space.
std::string outcome(const Result<PageCall>& call) {
    if (!call)
        return "error: " + call.error().message;
    return call->command + " " + call->args.dump();
}

TEST(PageCall, DecodesTheCommandAndItsArgumentObject) {
    struct Case {
        std::string message;
        std::string expected;
    };
    // Absent and null arguments both become an empty object, while a list or string is refused
    // with the command's name in the message. In the row with raw bytes, C3 needs a continuation
    // byte and 28 is not one. Its literal is split there because the c of "config" would otherwise
    // be read as another hex digit.
    const Case cases[] = {
        {R"({"command":"save_language","args":{"language":"zh"}})", R"(save_language {"language":"zh"})"},
        {R"({"command":"get_config"})", "get_config {}"},
        {R"({"command":"get_config","args":null})", "get_config {}"},
        {R"({"args":{"a":1},"command":"x","extra":true})", R"(x {"a":1})"},
        // The registry answers unknown and empty names; the decoder only reads them.
        {R"({"command":""})", " {}"},
        // A repeated key keeps its last value, as the page's JSON.parse would.
        {R"({"command":"a","command":"b"})", "b {}"},
        {R"({"command":"save_trigger","args":[1]})",
         "error: invalid args for command `save_trigger`: expected an object"},
        {R"({"command":"save_trigger","args":"{}"})",
         "error: invalid args for command `save_trigger`: expected an object"},
        {R"({"command":7})", "error: invalid command message"},
        {R"({"command":null})", "error: invalid command message"},
        {R"({"args":{}})", "error: invalid command message"},
        {R"(["get_config"])", "error: invalid command message"},
        {R"("get_config")", "error: invalid command message"},
        {"", "error: invalid command message"},
        {R"({"command":"get_config")", "error: invalid command message"},
        {"{\"command\":\"get_\xC3\x28"
         "config\"}",
         "error: invalid command message"},
        {R"({"command":"\ud800"})", "error: invalid command message"},
        {R"({"command":"get_config"} trailing)", "error: invalid command message"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_EQ(outcome(decode_page_call(c.message)), c.expected);
    }
}

// A page can post any text, however large or deep; decoding answers it without exhausting the stack.
TEST(PageCall, DeepAndLargeMessagesDecodeWithoutCrashing) {
    constexpr std::size_t kDepth = 200'000;  // deep enough to exhaust the stack if the arguments were copied
    // 200,000 opening and as many closing brackets make a well-formed list of 400,000 characters.
    const std::string nested = std::string(kDepth, '[') + std::string(kDepth, ']');
    auto deep_args = decode_page_call(R"({"command":"save_gesture","args":{"binding":)" + nested + "}}");
    ASSERT_TRUE(deep_args) << deep_args.error().message;
    EXPECT_EQ(deep_args->command, "save_gesture");

    // The same list as the arguments themselves must get the ordinary type error, so the refusal
    // path has to cope with the depth too.
    EXPECT_EQ(outcome(decode_page_call(R"({"command":"x","args":)" + nested + "}")),
              "error: invalid args for command `x`: expected an object");

    // 8 << 20 is 8,388,608 characters, and the name must come back with its full length.
    const std::string long_name(8 << 20, 'c');
    auto large = decode_page_call(R"({"command":")" + long_name + R"("})");
    ASSERT_TRUE(large);
    EXPECT_EQ(large->command.size(), long_name.size());
}

TEST(PageCall, RepliesAreJsonEvenForErrorsQuotingInvalidText) {
    EXPECT_EQ(encode_page_reply(json::Json::parse(R"({"a":[1,"b"]})")), R"({"ok":true,"value":{"a":[1,"b"]}})");
    EXPECT_EQ(encode_page_reply(json::Json(nullptr)), R"({"ok":true,"value":null})");
    // FF can never occur in UTF-8, so it is replaced by EF BF BD, the encoding of U+FFFD, and the
    // reply stays valid JSON.
    EXPECT_EQ(encode_page_reply(make_error("command \xFFx not found")),
              "{\"ok\":false,\"error\":\"command \xEF\xBF\xBDx not found\"}");
}

TEST(PageCall, OnlyPagesOfTheApplicationOriginAreItsPages) {
    struct Case {
        std::string uri;
        bool accepted;
    };
    const Case cases[] = {
        {"vortixa://app/index.html", true},
        {"vortixa://app/", true},
        {"vortixa://app?overlay", true},
        {"vortixa://app#x", true},
        {"vortixa://app", false},
        {"vortixa://application/index.html", false},
        {"vortixa://app.evil/index.html", false},
        {"vortixa://app@evil/index.html", false},
        {"VORTIXA://app/index.html", false},
        {"https://vortixa://app/", false},
        {"about:blank", false},
        {"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.uri);
        EXPECT_EQ(is_application_page(c.uri), c.accepted);
    }
}

}  // namespace
}  // namespace vortixa::commands
