/*
 * Streams one GET response into the temporary file through two callbacks: open_file checks the
 * head and creates the file, and write_chunk appends each chunk and reports progress. After send
 * returns, the file is closed and the ending chooses the answer: a callback's refusal text, the
 * client's error text, or the byte count checked against the declared length.
 */
#include "single_stream_transfer.hpp"

#include "progress_reporting.hpp"
#include "response_file.hpp"

#include <algorithm>

namespace larkspur::downloads {

frame::Result<std::uint64_t> download_single(const HttpClient& client, const ProgressSink& emit_progress,
                                             std::string_view tool_id, std::string_view address,
                                             const std::filesystem::path& temporary_file) {
    HttpRequest request = build_get_request(client, address);
    ResponseFile file(temporary_file, 0755); // the program itself once renamed
    std::optional<std::uint64_t> expected;
    std::uint64_t downloaded = 0;
    std::optional<std::uint64_t> last_percent;

    // A status outside 2xx refuses before create is reached, so no temporary file is made for it.
    const auto open_file = [&](const ResponseHead& head) {
        if (head.status < 200 || head.status > 299) {
            return file.refuse(http_status_text(head.status));
        }
        expected = head.content_length;
        return file.create();
    };
    const auto write_chunk = [&](std::span<const char> chunk) {
        if (!file.write(chunk)) {
            return false;
        }
        downloaded = saturating_add(downloaded, chunk.size());
        // A declared length of 0 or none leaves nothing to divide by. With a length, percent is
        // held at 99 at most, and an event goes out only when the whole percent changes from the
        // last one sent.
        if (expected && *expected != 0) {
            const std::uint64_t percent_now =
                std::min<std::uint64_t>(saturating_percent_product(downloaded) / *expected, 99);
            // last_percent starts empty, so the first chunk always reports.
            if (percent_now != last_percent) {
                last_percent = percent_now;
                emit_progress_capped(emit_progress, tool_id, downloaded, expected);
            }
        } else {
            emit_progress_capped(emit_progress, tool_id, downloaded, expected);
        }
        return true;
    };

    const HttpRequest::Outcome outcome = request.send(open_file, write_chunk);
    // Closing before the switch releases the file on every ending, failures included.
    file.close();
    switch (outcome.ending) {
    case HttpRequest::Ending::refused_by_handler:
        return frame::fail(file.take_failure());
    case HttpRequest::Ending::failed:
    case HttpRequest::Ending::stopped_by_test:
        return frame::fail(outcome.error_text);
    case HttpRequest::Ending::complete:
        break;
    }
    // A body that ends cleanly but short, such as 1000000 of 3 MiB, still fails here.
    if (expected && downloaded != *expected) {
        return frame::fail(std::string(INCOMPLETE_CONTENT_TEXT));
    }
    return downloaded;
}

} // namespace larkspur::downloads
