// Saving a window's picture for review, once nothing moves on its page.
import fs from 'node:fs/promises'
import path from 'node:path'
import { waitForStillPage } from './elements.mjs'

export async function saveScreenshot(session, folder, name) {
  await waitForStillPage(session)
  const file = path.join(folder, `${name}.png`)
  await fs.writeFile(file, await session.screenshot())
  console.log(`saved ${path.relative(process.cwd(), file)}`)
}
