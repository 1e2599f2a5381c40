// A stand-in for the user's web browser: a desktop entry registered in the sandbox's own XDG folders as the
// handler of http and https addresses, whose command only writes each address it is given to a file. Programs
// that hand an address to "the user's browser" reach it; no real browser starts.
import fs from 'node:fs/promises'
import path from 'node:path'

const ENTRY = 'larkspur-e2e-browser.desktop'

// Call before the program starts. Resolves with { opened() } giving the addresses handed over so far.
export async function installRecordingBrowser(sandbox) {
  const record = path.join(sandbox.root, 'browser-opened.txt')
  const command = path.join(sandbox.root, 'recording-browser')
  await fs.writeFile(command, `#!/bin/sh\nprintf '%s\\n' "$1" >> '${record}'\n`, { mode: 0o755 })
  const applications = path.join(sandbox.env.XDG_DATA_HOME, 'applications')
  await fs.mkdir(applications, { recursive: true })
  await fs.writeFile(
    path.join(applications, ENTRY),
    [
      '[Desktop Entry]',
      'Type=Application',
      'Name=Recording browser',
      `Exec=${command} %u`,
      'MimeType=x-scheme-handler/http;x-scheme-handler/https;',
      '',
    ].join('\n'),
  )
  await fs.mkdir(sandbox.env.XDG_CONFIG_HOME, { recursive: true })
  await fs.writeFile(
    path.join(sandbox.env.XDG_CONFIG_HOME, 'mimeapps.list'),
    `[Default Applications]\nx-scheme-handler/http=${ENTRY}\nx-scheme-handler/https=${ENTRY}\n`,
  )
  return {
    opened: async () => {
      const text = await fs.readFile(record, 'utf8').catch(() => '')
      return text.split('\n').filter((line) => line !== '')
    },
  }
}
