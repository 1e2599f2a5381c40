#pragma once
// The stream a scheme answer's bytes are read from.
#include <gio/gio.h>

namespace frame {

// The engine reads a scheme answer in pieces and sends each piece to the web process as one message; a
// message past about 4 KiB travels through shared memory set up for that message alone, which costs far more
// than the bytes themselves. This stream hands out the bytes in pieces that fit in a message, so large answers
// (a whole file, the editor's scripts) arrive several times faster. Reads never block. Takes a reference to
// bytes.
GInputStream* scheme_body_stream(GBytes* bytes);

// The largest piece a read hands out.
inline constexpr gsize scheme_body_piece = 3840;

} // namespace frame
