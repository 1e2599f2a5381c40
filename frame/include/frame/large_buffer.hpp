#pragma once
// Room for large byte strings (whole files, long texts) that fills fast.
#include <cstddef>
#include <string>

namespace frame {

// Makes room in bytes for at least capacity bytes, like reserve. Where the room is large, the system is asked to
// back it with huge pages: filling fresh memory page by page costs more than the copying itself on many
// machines (a 50 MB file: a few hundred milliseconds in small pages, tens in huge ones). Only a hint; the bytes
// behave as ever.
void reserve_large(std::string& bytes, std::size_t capacity);

} // namespace frame
