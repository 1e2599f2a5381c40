/*
 * Fetches a file of known size in parallel ranges. download_segmented plans the segments and
 * starts one thread per segment. Each thread's download_segment fetches its range into its own
 * part file, accepting only a 206 whose Content-Range names exactly that range. All threads add to
 * one shared byte counter for progress and raise one shared flag on failure, which the other
 * threads' stop tests see. After the join, any failure removes every part file; otherwise the
 * parts are appended in plan order and the byte sum must equal the total.
 */
#include "range_transfer.hpp"

#include "progress_reporting.hpp"
#include "response_file.hpp"
#include "single_stream_transfer.hpp"

#include <larkspur/downloads/output_file.hpp>

#include <atomic>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <strings.h>
#include <thread>
#include <vector>

namespace larkspur::downloads {
namespace {

// Made afresh for every ranged attempt; the attempt's range threads share it and nothing else.
struct RangeAttemptState {
    // The sum of body bytes all threads have written; it feeds progress and the final check.
    std::atomic<std::uint64_t> shared_downloaded{0};
    // Set by any segment that fails, and polled by every request as its stop test.
    std::atomic<bool> segment_failed{false};
};

struct RangeJob {
    // These are borrowed pointers and views into download_segmented's frame, which joins every
    // thread before returning, so they stay valid.
    const HttpClient* client = nullptr;
    const ProgressSink* emit_progress = nullptr;
    std::string_view tool_id;
    std::string_view address;
    std::filesystem::path part_file;
    Segment segment;
    std::uint64_t total = 0;
    RangeAttemptState* state = nullptr;
};

std::optional<std::uint64_t> read_decimal(std::string_view& text) {
    std::uint64_t value = 0;
    // from_chars into an unsigned value accepts no sign and fails on empty text or on a number too
    // large for 64 bits.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end == text.data()) {
        return std::nullopt;
    }
    // Consumes the digits, so the caller continues parsing right after them.
    text.remove_prefix(static_cast<std::size_t>(end - text.data()));
    return value;
}

bool skip(std::string_view& text, std::string_view expected) {
    if (!text.starts_with(expected)) {
        return false;
    }
    text.remove_prefix(expected.size());
    return true;
}

// Content-Range "bytes <first>-<last>/<total>" naming exactly the requested segment of the file whose size
// the probe found. A server that sends another part of the file, or of another file, gets no say in where
// its bytes land.
bool names_requested_range(const std::optional<std::string>& content_range, const Segment& segment,
                           std::uint64_t total) {
    if (!content_range) {
        return false;
    }
    std::string_view text = *content_range;
    // The unit word is matched case-insensitively.
    if (text.size() < 6 || strncasecmp(text.data(), "bytes ", 6) != 0) {
        return false;
    }
    text.remove_prefix(6);
    const auto first = read_decimal(text);
    const bool dash = first && skip(text, "-");
    const auto last = dash ? read_decimal(text) : std::nullopt;
    const bool slash = last && skip(text, "/");
    const auto size = slash ? read_decimal(text) : std::nullopt;
    // Example: "bytes 0-1023/4096" fits segment 0..1023 of a 4096-byte file. Trailing text, a "*"
    // total or any other number rejects the header.
    return size && text.empty() && *first == segment.start && *last == segment.end && *size == total;
}

frame::Result<void> download_segment(const RangeJob& job) {
    HttpRequest request = build_get_request(*job.client, job.address);
    request.set_range(job.segment.start, job.segment.end);
    // Capturing by reference is sound because the request does not outlive this function.
    request.set_stop_test([&] { return job.state->segment_failed.load(); });
    ResponseFile file(job.part_file, 0644);
    std::uint64_t written = 0;
    std::uint64_t last_bucket = 0;

    const auto open_part = [&](const ResponseHead& head) {
        // Only 206 is accepted, and create is reached only after both checks pass.
        if (head.status != 206) {
            return file.refuse(http_status_text(head.status));
        }
        if (!names_requested_range(head.content_range, job.segment, job.total)) {
            return file.refuse(std::string(RANGE_MISMATCH_TEXT));
        }
        return file.create();
    };
    const auto write_chunk = [&](std::span<const char> chunk) {
        if (!file.write(chunk)) {
            return false;
        }
        written = saturating_add(written, chunk.size());
        const std::uint64_t now = job.state->shared_downloaded.fetch_add(chunk.size()) + chunk.size();
        // An event goes out only when the shared count, as this thread sees it, enters a new
        // multiple of RANGE_PROGRESS_BUCKET; last_bucket is kept per thread.
        const std::uint64_t bucket = now / RANGE_PROGRESS_BUCKET;
        if (bucket != last_bucket) {
            last_bucket = bucket;
            emit_progress_capped(*job.emit_progress, job.tool_id, now, job.total);
        }
        return true;
    };

    const HttpRequest::Outcome outcome = request.send(open_part, write_chunk);
    // The file is closed on every ending, before the outcome is examined.
    file.close();
    switch (outcome.ending) {
    case HttpRequest::Ending::refused_by_handler:
        return frame::fail(file.take_failure());
    case HttpRequest::Ending::stopped_by_test:
        // A segment stopped because another one failed reports cancellation, not the other
        // segment's cause.
        return frame::fail(std::string(RANGE_CANCELLED_TEXT));
    case HttpRequest::Ending::failed:
        return frame::fail(outcome.error_text);
    case HttpRequest::Ending::complete:
        break;
    }
    // A complete transfer still fails if the server sent fewer or more bytes than the segment
    // holds.
    if (written != job.segment.length()) {
        return frame::fail(std::string(INCOMPLETE_CONTENT_TEXT));
    }
    return {};
}

} // namespace

std::filesystem::path part_file_path(const std::filesystem::path& temporary_file, std::size_t index) {
    std::filesystem::path part = temporary_file;
    // Appends to the whole name: "tool.download" with index 3 gives "tool.download.part3", the
    // pattern the leftover sweep matches.
    part += ".part" + std::to_string(index);
    return part;
}

frame::Result<std::uint64_t> download_segmented(const HttpClient& client, const ProgressSink& emit_progress,
                                                std::string_view tool_id, std::string_view address,
                                                const std::filesystem::path& temporary_file,
                                                std::uint64_t total) {
    const std::vector<Segment> plan = plan_segments(total);
    RangeAttemptState state;
    std::vector<std::filesystem::path> part_files;
    // results is sized before any thread starts, so the reference each thread holds to its slot
    // never moves.
    std::vector<frame::Result<void>> results(plan.size());
    std::vector<std::thread> threads;
    threads.reserve(plan.size());

    for (std::size_t index = 0; index < plan.size(); ++index) {
        part_files.push_back(part_file_path(temporary_file, index));
        // Clears any part file that an earlier attempt left under the same name.
        remove_file_quietly(part_files.back());
        RangeJob job{&client,           &emit_progress, tool_id, address,
                     part_files.back(), plan[index],    total,   &state};
        try {
            // The job is moved into the thread, while state and the result slot are shared by
            // reference.
            threads.emplace_back([job = std::move(job), &result = results[index], &state] {
                result = download_segment(job);
                if (!result) {
                    state.segment_failed.store(true);
                }
            });
        } catch (const std::exception& error) {
            // A thread that cannot be started is an internal fault.
            std::fprintf(stderr, "unable to start a download range thread: %s\n", error.what());
            std::abort();
        }
    }

    // Threads stop one another through segment_failed; each notices it within about a second, also while it
    // waits for data, so joining all of them is quick after a failure.
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (const frame::Result<void>& result : results) {
        if (!result) {
            for (const std::filesystem::path& part : part_files) {
                remove_file_quietly(part);
            }
            // Results are scanned in plan order, so the error returned is the one from the
            // lowest-numbered failed segment.
            return frame::fail(result.error());
        }
    }

    // The joined file is created executable, since it later replaces the program.
    auto joined = OutputFile::create(temporary_file, 0755);
    if (!joined) {
        return frame::fail(std::move(joined.error()));
    }
    for (const std::filesystem::path& part : part_files) {
        if (auto appended = joined->append_file(part); !appended) {
            return frame::fail(std::move(appended.error()));
        }
        // Each part is removed as soon as it has been appended.
        remove_file_quietly(part);
    }
    // Checked after every thread has joined: the shared sum must equal the total the probe found.
    if (state.shared_downloaded.load() != total) {
        return frame::fail(std::string(INCOMPLETE_CONTENT_TEXT));
    }
    return total;
}

} // namespace larkspur::downloads
