#pragma once
// The file one response body is streamed into, and the text of what stopped the stream.
#include <larkspur/downloads/output_file.hpp>

#include <optional>
#include <string>

namespace larkspur::downloads {

class ResponseFile {
  public:
    ResponseFile(std::filesystem::path path, mode_t mode) : m_path(std::move(path)), m_mode(mode) {}

    // Each answers whether the transfer goes on; on false, failure() tells why.
    bool refuse(std::string text) {
        m_failure = std::move(text);
        return false;
    }
    bool create() {
        auto created = OutputFile::create(m_path, m_mode);
        if (!created) {
            return refuse(std::move(created.error()));
        }
        m_file.emplace(std::move(*created));
        return true;
    }
    bool write(std::span<const char> chunk) {
        auto written = m_file->write_all(chunk);
        return written ? true : refuse(std::move(written.error()));
    }

    void close() { m_file.reset(); }
    std::string take_failure() { return std::move(m_failure); }

  private:
    std::filesystem::path m_path;
    mode_t m_mode;
    std::optional<OutputFile> m_file;
    std::string m_failure;
};

} // namespace larkspur::downloads
