/*
 * Streams one HTTP response into a temporary file and answers the byte count. request.send calls
 * open_file once with the response head, then write_chunk for each body chunk. Either callback
 * returns false to stop the transfer and leaves its reason in failure. The ending that send
 * reports then picks the failure text, and a complete transfer must match any stated length.
 */
#include "single_stream_transfer.hpp"

#include "output_file.hpp"
#include "progress_reporting.hpp"

#include <algorithm>

namespace larkspur::tools {

frame::Result<std::uint64_t> download_single(const HttpClient& client, const ProgressSink& emit_progress,
                                             std::string_view tool_id, std::string_view address,
                                             const std::filesystem::path& temporary_file) {
    HttpRequest request(client, address);
    std::optional<OutputFile> file;
    std::optional<std::uint64_t> expected;
    std::uint64_t downloaded = 0;
    std::optional<std::uint64_t> last_percent;
    std::string failure;

    const auto open_file = [&](const ResponseHead& head) {
        // A status outside 200 to 299 stops the transfer before any file is created.
        if (head.status < 200 || head.status > 299) {
            failure = http_status_text(head.status);
            return false;
        }
        expected = head.content_length;
        // Mode 0755 makes the program runnable once it is in place.
        auto created = OutputFile::create(temporary_file, 0755);
        if (!created) {
            failure = std::move(created.error());
            return false;
        }
        file.emplace(std::move(*created));
        return true;
    };
    const auto write_chunk = [&](std::span<const char> chunk) {
        if (auto written = file->write_all(chunk); !written) {
            failure = std::move(written.error());
            return false;
        }
        downloaded = saturating_add(downloaded, chunk.size());
        // With a known, non-zero length, progress is sent only when the whole percent changes, and
        // it is held at 99, so this loop never reports completion; otherwise every chunk reports.
        if (expected && *expected != 0) {
            const std::uint64_t percent_now = std::min<std::uint64_t>(saturating_percent_product(downloaded) / *expected, 99);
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
    // Closes the file on every ending before the result is returned.
    file.reset();
    switch (outcome.ending) {
    case HttpRequest::Ending::refused_by_handler:
        return frame::fail(std::move(failure));
    case HttpRequest::Ending::failed:
    case HttpRequest::Ending::stopped_by_test:
        return frame::fail(outcome.error_text);
    case HttpRequest::Ending::complete:
        break;
    }
    // Without a stated length, any size passes, zero included.
    if (expected && downloaded != *expected) {
        return frame::fail(std::string(INCOMPLETE_CONTENT_TEXT));
    }
    return downloaded;
}

} // namespace larkspur::tools
