// A headless Chromium that the tests drive through its DevTools protocol
// on a pair of pipes (no port, no network).
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <sys/types.h>
#include <vector>

namespace rostrum::view_tests {

// The bytes that base64 text (a screenshot, say) stands for.
std::string decoded_base64(const std::string& text);

class Browser {
public:
    // The chromium found on PATH, empty when there is none.
    static std::string find();

    // Starts it with a profile of its own in the directory; ready() says
    // whether it answered, problem() why not.
    Browser(const std::string& program, const std::string& directory);
    ~Browser();
    Browser(const Browser&) = delete;
    Browser& operator=(const Browser&) = delete;

    bool ready() const { return problem_.empty(); }
    const std::string& problem() const { return problem_; }

    // Opens the page in a tab of its own, and waits until it has loaded.
    bool open(const std::string& url);
    // A command to the open page; its result, or null after a failure
    // (problem() tells).
    nlohmann::json call(const std::string& method, const nlohmann::json& params = nlohmann::json::object());
    // What the expression gives in the page, by value.
    nlohmann::json evaluate(const std::string& expression);

    // Every event the page sent since it was opened.
    const std::vector<nlohmann::json>& events() const { return events_; }

private:
    nlohmann::json command(const std::string& method, const nlohmann::json& params, bool in_page);
    bool receive(nlohmann::json& message);

    pid_t pid_ = -1;
    int to_browser_ = -1;
    int from_browser_ = -1;
    std::string buffer_;
    int last_id_ = 0;
    std::string session_;
    std::string problem_;
    std::vector<nlohmann::json> events_;
};

}  // namespace rostrum::view_tests
