#include "browser.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include "common/files.h"

namespace rostrum::view_tests {
namespace {

// Every wait for the browser ends by then, saying what it waited for.
constexpr auto patience = std::chrono::seconds(60);

}  // namespace

std::string decoded_base64(const std::string& text)
{
    const std::string digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string bytes;
    unsigned bits = 0;
    int count = 0;
    for (char c : text) {
        std::size_t value = digits.find(c);
        if (value == std::string::npos)
            continue;  // padding
        bits = bits << 6 | static_cast<unsigned>(value);
        count += 6;
        if (count >= 8) {
            count -= 8;
            bytes += static_cast<char>((bits >> count) & 0xFF);
        }
    }
    return bytes;
}

std::string Browser::find()
{
    std::string found = test_files::output_of("command -v chromium 2>/dev/null");
    while (!found.empty() && found.back() == '\n')
        found.pop_back();
    return found;
}

Browser::Browser(const std::string& program, const std::string& directory)
{
    int to[2], from[2];
    if (pipe2(to, O_CLOEXEC) != 0 || pipe2(from, O_CLOEXEC) != 0) {
        problem_ = "no pipes for the browser";
        return;
    }
    std::vector<std::string> arguments = {
        program, "--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
        "--disable-background-networking", "--disable-component-update", "--disable-sync",
        "--hide-scrollbars", "--force-device-scale-factor=1", "--window-size=1024,768",
        "--user-data-dir=" + directory + "/profile", "--remote-debugging-pipe", "about:blank"};
    // Its sandbox will not start as root; nobody runs a board's browser so.
    if (geteuid() == 0)
        arguments.insert(arguments.begin() + 1, "--no-sandbox");
    pid_ = fork();
    if (pid_ == 0) {
        // The protocol's pipes are descriptors 3 (commands in) and 4 (answers out).
        int errors = ::open((directory + "/chromium.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (dup2(to[0], 3) < 0 || dup2(from[1], 4) < 0 || errors < 0 || dup2(errors, 1) < 0 ||
            dup2(errors, 2) < 0)
            _exit(122);
        std::vector<char*> argv;
        for (std::string& argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(122);
    }
    close(to[0]);
    close(from[1]);
    to_browser_ = to[1];
    from_browser_ = from[0];
    if (pid_ < 0)
        problem_ = "cannot start the browser";
    else if (command("Browser.getVersion", nlohmann::json::object(), false).is_null())
        problem_ = "the browser did not answer: " + problem_ + " (see " + directory + "/chromium.log)";
}

Browser::~Browser()
{
    if (pid_ > 0) {
        if (problem_.empty())
            command("Browser.close", nlohmann::json::object(), false);
        close(to_browser_);
        // It ends once its command pipe is closed; a browser that does not
        // is ended.
        auto deadline = std::chrono::steady_clock::now() + patience;
        int status;
        while (waitpid(pid_, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline) {
                kill(pid_, SIGKILL);
                waitpid(pid_, &status, 0);
                break;
            }
            poll(nullptr, 0, 20);
        }
    }
    if (from_browser_ >= 0)
        close(from_browser_);
}

bool Browser::receive(nlohmann::json& message)
{
    auto deadline = std::chrono::steady_clock::now() + patience;
    std::size_t end;
    while ((end = buffer_.find('\0')) == std::string::npos) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd ready{from_browser_, POLLIN, 0};
        int polled = left.count() > 0 ? poll(&ready, 1, static_cast<int>(left.count())) : 0;
        if (polled < 0 && errno == EINTR)
            continue;
        if (polled <= 0) {
            problem_ = "no answer from the browser within " + std::to_string(patience.count()) + " s";
            return false;
        }
        char chunk[65536];
        ssize_t n = read(from_browser_, chunk, sizeof chunk);
        if (n <= 0) {
            problem_ = "the browser ended";
            return false;
        }
        buffer_.append(chunk, static_cast<std::size_t>(n));
    }
    message = nlohmann::json::parse(buffer_.substr(0, end), nullptr, false);
    buffer_.erase(0, end + 1);
    return !message.is_discarded();
}

nlohmann::json Browser::command(const std::string& method, const nlohmann::json& params, bool in_page)
{
    nlohmann::json message = {{"id", ++last_id_}, {"method", method}, {"params", params}};
    if (in_page)
        message["sessionId"] = session_;
    std::string text = message.dump() + '\0';
    for (std::size_t done = 0; done < text.size();) {
        ssize_t n = write(to_browser_, text.data() + done, text.size() - done);
        if (n <= 0) {
            problem_ = "cannot send " + method + " to the browser";
            return nullptr;
        }
        done += static_cast<std::size_t>(n);
    }
    for (nlohmann::json answer; receive(answer);) {
        if (answer.contains("id") && answer["id"] == last_id_) {
            if (answer.contains("error")) {
                problem_ = method + ": " + answer["error"].dump();
                return nullptr;
            }
            return answer["result"];
        }
        events_.push_back(answer);
    }
    problem_ = method + ": " + problem_;
    return nullptr;
}

nlohmann::json Browser::call(const std::string& method, const nlohmann::json& params)
{
    return command(method, params, true);
}

bool Browser::open(const std::string& url)
{
    nlohmann::json target = command("Target.createTarget", {{"url", "about:blank"}}, false);
    if (target.is_null())
        return false;
    nlohmann::json attached =
        command("Target.attachToTarget", {{"targetId", target["targetId"]}, {"flatten", true}}, false);
    if (attached.is_null())
        return false;
    session_ = attached["sessionId"];
    for (const char* domain : {"Network.enable", "Log.enable", "Page.enable", "Runtime.enable"})
        if (call(domain).is_null())
            return false;
    events_.clear();
    if (call("Page.navigate", {{"url", url}}).is_null())
        return false;
    auto loaded = [&] {
        for (const nlohmann::json& event : events_)
            if (event.value("method", "") == "Page.loadEventFired")
                return true;
        return false;
    };
    for (nlohmann::json event; !loaded();) {
        if (!receive(event)) {
            problem_ = "waiting for the page to load: " + problem_;
            return false;
        }
        events_.push_back(event);
    }
    return true;
}

nlohmann::json Browser::evaluate(const std::string& expression)
{
    nlohmann::json result = call("Runtime.evaluate", {{"expression", expression}, {"returnByValue", true}});
    if (result.is_null())
        return nullptr;
    if (result.contains("exceptionDetails")) {
        problem_ = "the expression failed: " + result["exceptionDetails"].dump();
        return nullptr;
    }
    return result["result"]["value"];
}

}  // namespace rostrum::view_tests
