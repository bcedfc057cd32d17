/*
 * Runs translation jobs either one by one from standard input or as a batch from a file.
 * RunProcess prepares the standard streams and arguments, then Main chooses ServeMode or
 * BatchMode, and both hand each job to Translate with the given translation step. Translate
 * returns no value on success and an error text on failure, so a failed job is reported and the
 * next one still runs. Errors that escape a mode end up in RunProcess, which turns them into an
 * exit code.
 */
#include "tool/Main.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

#include <csignal>
#include <cstdio>
#include <optional>
#include <string_view>
#include <vector>

#include "Tarnvale.Common/Exceptions.h"
#include "tool/Console.h"
#include "tool/ErrorText.h"
#include "tool/FileSystem.h"
#include "tool/Json/JsonNode.h"
#include "tool/Json/TextEncoding.h"

namespace SwshDezuv {

using Json::JsonDocument;
using Json::JsonNode;
using Tarnvale::Common::ArgumentException;
using Tarnvale::Common::InvalidOperationException;

namespace {

void RequireObject(const JsonNode& node, std::string_view what) {
    if (!node.IsObject()) {
        throw InvalidOperationException(std::string(what) + " is " +
                                        (node.IsNull() ? "null" : "a JSON " + std::string(JsonKindName(node.Kind()))) +
                                        ", not a JSON object.");
    }
}

// One request line; returns the reply line.
std::string Serve(const std::string& line, const TranslationStep& step) {
    // Declared outside the try block because the reply is built after request is gone. The "?"
    // remains if the line fails before its key is read, for instance because it is not valid JSON.
    std::string replyKey = "?";
    std::optional<std::string> result;
    try {
        JsonDocument request(line);
        const JsonNode& root = request.Root();
        RequireObject(root, "The request");
        const JsonNode& job = root.Get("job");
        RequireObject(job, "The request's \"job\"");
        std::optional<std::string_view> out = root.Get("out").OptionalString();
        std::optional<std::string_view> key = job.Get("key").OptionalString();
        // Copied before the "out" check, so that a request without a folder is still answered
        // under its key.
        replyKey = key ? std::string(*key) : std::string();
        if (!out) {
            throw ArgumentException("The request names no output folder (\"out\").");
        }
        std::filesystem::path folder = PathFromUtf8(*out);
        CreateFolder(folder);
        result = Translate(job, folder, step);
    } catch (...) {
        // Filling result marks the request as failed. The error goes into the reply rather than
        // out of Serve, so one bad request does not end the loop in ServeMode.
        result = ErrorText(DescribeCurrentError());
    }
    if (!result) {
        return "ok " + ConsoleText(replyKey);
    }
    return "fail " + ConsoleText(replyKey) + " " + ConsoleText(*result);
}

int ServeMode(const TranslationStep& step) {
    LineReader input(stdin);
    while (std::optional<std::string> line = input.ReadLine()) {
        if (line->empty()) {
            // An empty line gets no reply, so a client that pairs replies with requests must not
            // count it.
            continue;
        }
        // Written outside Serve's try block: a failure to write the reply stops the run.
        WriteLine(stdout, Serve(*line, step));
    }
    return 0;
}

int BatchMode(std::span<const std::string> arguments, const TranslationStep& step) {
    if (arguments.empty()) {
        throw ArgumentException(
            "No jobs file given. Usage: brimcast <jobs file> <output folder>, or brimcast --serve.");
    }
    std::vector<uint8_t> bytes = ReadAllBytes(PathFromUtf8(arguments[0]));
    std::string text = Json::DecodeTextFile(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    JsonDocument jobs(text);
    if (!jobs.Root().IsArray()) {
        throw InvalidOperationException("The jobs file \"" + arguments[0] + "\" does not hold a JSON array.");
    }
    // Checked after the jobs file has been read and parsed, so a bad jobs file is reported first
    // and no folder is created for it.
    if (arguments.size() < 2) {
        throw ArgumentException("No output folder given. Usage: brimcast <jobs file> <output folder>.");
    }
    std::filesystem::path folder = PathFromUtf8(arguments[1]);
    CreateFolder(folder);

    int64_t successes = 0;
    int64_t failures = 0;
    std::size_t index = 0;
    for (const JsonNode* job : jobs.Root().Elements()) {
        // Raises out of the loop and stops the batch, unlike a failed job; jobs already done keep
        // their files. Elements are counted from 0 in the message.
        RequireObject(*job, "Element " + std::to_string(index++) + " of the jobs file");
        std::optional<std::string> error = Translate(*job, folder, step);
        if (!error) {
            ++successes;
            continue;
        }
        ++failures;
        // A job without a key is a failure Translate reports, so the key can be absent here and is
        // then shown as empty.
        std::string key(job->Get("key").OptionalString().value_or(""));
        WriteLine(stderr, "\xE3\x80\x90\xE7\xBA\xA2\xE3\x80\x91" + ConsoleText(key) + "\xEF\xBC\x9A" + ConsoleText(*error));
    }
    // "翻译 {successes} 成功，{failures} 失败"
    WriteLine(stdout, "\xE7\xBF\xBB\xE8\xAF\x91 " + std::to_string(successes) + " \xE6\x88\x90\xE5\x8A\x9F\xEF\xBC\x8C" +
                          std::to_string(failures) + " \xE5\xA4\xB1\xE8\xB4\xA5");
    // An empty jobs array counts as success and returns 0.
    return failures != 0 ? 1 : 0;
}

} // namespace

int Main(std::span<const std::string> arguments) { return Main(arguments, TranslateShader); }

int Main(std::span<const std::string> arguments, const TranslationStep& step) {
    // The switch must be the sole argument; with anything after it, "--serve" is taken as the name
    // of a jobs file.
    if (arguments.size() == 1 && arguments[0] == "--serve") {
        return ServeMode(step);
    }
    return BatchMode(arguments, step);
}

int RunProcess(int argc, char** argv, const TranslationStep& step) {
#ifdef SIGPIPE
    // A reader that goes away must show as a write error, not kill the
    // process silently.
    std::signal(SIGPIPE, SIG_IGN);
#endif
#ifdef _WIN32
    // Lines end in CR LF already and requests are read byte for byte: no
    // translation of line ends, and no end of input at a Ctrl-Z.
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
#endif
    try {
        std::vector<std::string> arguments;
        // Starts at 1 to leave out the program name.
        for (int i = 1; i < argc; ++i) {
            arguments.emplace_back(argv[i]);
        }
        return Main(arguments, step);
    } catch (...) {
        CaughtError error = DescribeCurrentError();
        try {
            WriteLines(stderr, "brimcast stopped: " + error.Kind + ": " + error.Message);
        } catch (...) {
            // Standard error itself is broken; the exit code still tells.
        }
        return StoppedExitCode;
    }
}

} // namespace SwshDezuv
