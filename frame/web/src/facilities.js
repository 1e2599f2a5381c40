// The desktop facilities a program may offer its pages: the file system (inside the program's path scope),
// the dialogs, opening addresses in the user's browser and the clipboard. Each call is a framework operation
// that the program must grant; a refused path or address rejects with the frame's text.
import { invoke, listen } from './bridge.js'
import { toBase64 } from './http.js'

function asBytes(data) {
  if (data instanceof Uint8Array) return data
  if (data instanceof ArrayBuffer) return new Uint8Array(data)
  if (ArrayBuffer.isView(data)) return new Uint8Array(data.buffer, data.byteOffset, data.byteLength)
  if (Array.isArray(data)) return Uint8Array.from(data)
  throw new TypeError('the data must be bytes')
}

// Whole files travel from the program as they are, fetched once from a one-time address.
async function fetchBody({ address }) {
  const response = await fetch(address)
  if (!response.ok) throw `the file's content could not be fetched (${response.status})`
  return response
}

const fsCall = (operation, args) => invoke(`plugin:fs|${operation}`, args)

// An open file, by the resource id the program gave it.
class FileHandle {
  constructor(rid) {
    this.rid = rid
  }
  async read(buffer) {
    const bytes = new Uint8Array(await (await fetchBody(await fsCall('read', { rid: this.rid, len: buffer.byteLength }))).arrayBuffer())
    buffer.set(bytes)
    return bytes.length === 0 ? null : bytes.length
  }
  write(data) {
    return fsCall('write', { rid: this.rid, data: toBase64(asBytes(data)), base64: true })
  }
  seek(offset, whence = 0) {
    return fsCall('seek', { rid: this.rid, offset, whence })
  }
  stat() {
    return fsCall('fstat', { rid: this.rid })
  }
  truncate(len = 0) {
    return fsCall('ftruncate', { rid: this.rid, len })
  }
  close() {
    return invoke('plugin:resources|close', { rid: this.rid })
  }
}

export const SeekMode = { Start: 0, Current: 1, End: 2 }

export const fs = {
  copyFile: (fromPath, toPath) => fsCall('copy_file', { fromPath, toPath }),
  create: async (path) => new FileHandle(await fsCall('create', { path })),
  exists: (path) => fsCall('exists', { path }),
  mkdir: (path, options = {}) => fsCall('mkdir', { path, recursive: Boolean(options.recursive) }),
  readDir: (path) => fsCall('read_dir', { path }),
  readFile: async (path) => new Uint8Array(await (await fetchBody(await fsCall('read_file', { path }))).arrayBuffer()),
  readTextFile: (path) => fsCall('read_text_file', { path }),
  // An async iterator over the file's lines, without their line ends.
  readTextFileLines: async (path) => {
    const rid = await fsCall('read_text_file_lines', { path })
    return {
      async *[Symbol.asyncIterator]() {
        try {
          for (;;) {
            const line = await fsCall('read_text_file_lines_next', { rid })
            if (line === null) return
            yield line
          }
        } finally {
          invoke('plugin:resources|close', { rid }).catch(() => {})
        }
      },
    }
  },
  writeFile: (path, data) => fsCall('write_file', { path, data: toBase64(asBytes(data)), base64: true }),
  writeTextFile: (path, text) => fsCall('write_text_file', { path, data: String(text) }),
  remove: (path, options = {}) => fsCall('remove', { path, recursive: Boolean(options.recursive) }),
  rename: (oldPath, newPath) => fsCall('rename', { oldPath, newPath }),
  stat: (path) => fsCall('stat', { path }),
  lstat: (path) => fsCall('lstat', { path }),
  truncate: (path, len = 0) => fsCall('truncate', { path, len }),
  open: async (path, options = {}) => new FileHandle(await fsCall('open', { path, options })),
  // Calls handler({type, paths}) for every change; resolves with the function that stops watching.
  watch: async (path, handler, options = {}) => {
    const rid = await fsCall('watch', { path, recursive: Boolean(options.recursive) })
    const stop = await listen(`fs://watch/${rid}`, ({ payload }) => handler(payload))
    return () => {
      stop()
      fsCall('unwatch', { rid }).catch(() => {})
    }
  },
}

export const dialog = {
  // Resolves with the picked path (an array with multiple: true), or null when the user cancels.
  open: (options = {}) => invoke('plugin:dialog|open', { options }),
  save: (options = {}) => invoke('plugin:dialog|save', { options }),
  // options: a title text, or {title, kind: 'info' | 'warning' | 'error', okLabel}
  message: (message, options = {}) => {
    const record = typeof options === 'string' ? { title: options } : options
    return invoke('plugin:dialog|message', { message: String(message), ...record })
  },
}

export const shell = {
  open: (address) => invoke('plugin:shell|open', { path: address }),
}

export const clipboard = {
  writeText: (text) => invoke('plugin:clipboard-manager|write_text', { text: String(text) }),
  // the picture on the clipboard as a PNG data address ("data:image/png;base64,..."), or null when it holds none
  readImage: () => invoke('plugin:clipboard-manager|read_image', {}),
}
