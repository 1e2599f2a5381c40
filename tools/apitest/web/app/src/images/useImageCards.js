import { openWindowHandle } from '@larkspur/chrome'
import { fitModeFor } from './imageDiscovery.js'
import { imageViewerWindowOptions, viewerAddress } from './imageViewer.js'

/**
 * The picture cards' actions: the image viewer, copying an address, and the fit of a loaded picture.
 * @param {object} context
 * @param {{ value: { url?: string } | null }} context.currentStatus the final address of the current response
 * @param {object} context.notify the page's notices
 * @param {Function} [context.openWindow]
 * @param {{ createObjectURL: Function }} [context.urls]
 * @param {{ writeText: (text: string) => Promise<void> }} [context.clipboard]
 */
export function useImageCards({
  currentStatus,
  notify,
  openWindow = openWindowHandle,
  urls = URL,
  clipboard = globalThis.navigator?.clipboard,
}) {
  /** Opens the picture in the viewer window, or brings the open viewer forward. */
  function openImageViewer(address) {
    const url = viewerAddress(address, currentStatus.value?.url, (blob) => urls.createObjectURL(blob))
    openWindow(imageViewerWindowOptions(url))
  }

  /** Copies the card's address; says so once the clipboard took it. */
  async function copyImageUrl(address) {
    try {
      await clipboard.writeText(address)
    } catch {
      return
    }
    notify.imageAddressCopied()
  }

  /** Shows small pictures whole and large ones filling their frame. */
  function onImageLoad(card, event) {
    card.fitMode = fitModeFor(event.target.naturalWidth, event.target.naturalHeight)
  }

  return { openImageViewer, copyImageUrl, onImageLoad }
}
