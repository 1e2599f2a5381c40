/*
 * Defines a GInputStream type over a GBytes that hands out at most scheme_body_piece bytes per
 * read, through both the blocking read and the pollable non-blocking read. Each stream holds a
 * reference to its bytes and an offset that every read advances; finalize drops the reference.
 * scheme_body_stream creates one and takes the bytes' reference; the pollable interface always
 * reports the stream readable.
 */
#include "scheme_body_stream.hpp"
#include <algorithm>
#include <cstring>

namespace frame {
namespace {

// parent comes first so the struct can be used as its GInputStream.
struct PiecewiseStream {
    GInputStream parent;
    GBytes* bytes;
    gsize offset;
};

struct PiecewiseStreamClass {
    GInputStreamClass parent_class;
};

void piecewise_pollable_init(GPollableInputStreamInterface* iface);

G_DEFINE_TYPE_WITH_CODE(PiecewiseStream, piecewise_stream, G_TYPE_INPUT_STREAM,
                        G_IMPLEMENT_INTERFACE(G_TYPE_POLLABLE_INPUT_STREAM, piecewise_pollable_init))

gssize read_piece(PiecewiseStream* stream, void* buffer, gsize count) {
    gsize size = 0;
    const auto* data = static_cast<const char*>(g_bytes_get_data(stream->bytes, &size));
    // Example: count 65536, 10000 bytes, offset 7680: min(65536, 3840, 2320) gives 2320; at the
    // end size minus offset is 0 and the read returns 0, which ends the stream.
    gsize piece = std::min({count, scheme_body_piece, size - stream->offset});
    if (piece > 0)
        std::memcpy(buffer, data + stream->offset, piece);
    // The offset never passes the size, since a piece is never more than what remains.
    stream->offset += piece;
    return static_cast<gssize>(piece);
}

gssize piecewise_read(GInputStream* stream, void* buffer, gsize count, GCancellable*, GError**) {
    return read_piece(reinterpret_cast<PiecewiseStream*>(stream), buffer, count);
}

gssize piecewise_read_nonblocking(GPollableInputStream* stream, void* buffer, gsize count, GError**) {
    return read_piece(reinterpret_cast<PiecewiseStream*>(stream), buffer, count);
}

gboolean always(GPollableInputStream*) {
    return TRUE;
}

GSource* ready_source(GPollableInputStream* stream, GCancellable* cancellable) {
    // Always readable: a source that fires at once.
    GSource* ready = g_timeout_source_new(0);
    GSource* source = g_pollable_source_new_full(stream, ready, cancellable);
    // The pollable source holds its own reference to the child source.
    g_source_unref(ready);
    return source;
}

void piecewise_finalize(GObject* object) {
    g_bytes_unref(reinterpret_cast<PiecewiseStream*>(object)->bytes);
    // Chains to the parent class after the bytes are released.
    G_OBJECT_CLASS(piecewise_stream_parent_class)->finalize(object);
}

void piecewise_stream_class_init(PiecewiseStreamClass* type) {
    G_INPUT_STREAM_CLASS(type)->read_fn = piecewise_read;
    G_OBJECT_CLASS(type)->finalize = piecewise_finalize;
}

void piecewise_stream_init(PiecewiseStream* stream) {
    // Stays null until scheme_body_stream sets it.
    stream->bytes = nullptr;
    stream->offset = 0;
}

void piecewise_pollable_init(GPollableInputStreamInterface* iface) {
    iface->can_poll = always;
    iface->is_readable = always;
    iface->create_source = ready_source;
    iface->read_nonblocking = piecewise_read_nonblocking;
}

} // namespace

GInputStream* scheme_body_stream(GBytes* bytes) {
    auto* stream = static_cast<PiecewiseStream*>(g_object_new(piecewise_stream_get_type(), nullptr));
    stream->bytes = g_bytes_ref(bytes);
    return G_INPUT_STREAM(stream);
}

} // namespace frame
