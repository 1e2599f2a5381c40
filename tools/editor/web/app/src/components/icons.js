// Inline icons of the Editor page and the preview window.
export const icons = {
  pin: 'M15 3l6 6-2 1-3 3 .5 4.5L15 19l-4-4-5 5-1-1 5-5-4-4 1.5-1.5L12 8l3-3z',
  minimize: 'M5 11h14v2H5z',
  maximize: 'M5 5h14v14H5V5zm2 2v10h10V7H7z',
  close: 'M6.3 4.9L12 10.6l5.7-5.7 1.4 1.4-5.7 5.7 5.7 5.7-1.4 1.4-5.7-5.7-5.7 5.7-1.4-1.4 5.7-5.7-5.7-5.7z',
  markdownFile:
    'M6 2h9l5 5v15a1 1 0 0 1-1 1H6a1 1 0 0 1-1-1V3a1 1 0 0 1 1-1zm8 1.5V8h4.5L14 3.5zM7 17v-6h1.6l1.4 1.9 1.4-1.9H13v6h-1.5v-3.8L10 15.2l-1.5-2V17H7zm8.5 0L13.8 14.5H15V11h1.5v3.5h1.2L16 17h-.5z',
  warning: 'M12 2L1 21h22L12 2zm-1 7h2v6h-2V9zm0 8h2v2h-2v-2z',
  picture: 'M4 4h16a2 2 0 0 1 2 2v12a2 2 0 0 1-2 2H4a2 2 0 0 1-2-2V6a2 2 0 0 1 2-2zm0 2v9.6l4-4 3 3 3-3 6 6V6H4zm12 3.5a1.5 1.5 0 1 0 0-3 1.5 1.5 0 0 0 0 3z',
  importFile: 'M5 20h14v-2H5v2zm7-18l-5 5h3v6h4V7h3l-5-5z',
  newFile: 'M6 2h8l6 6v13a1 1 0 0 1-1 1H6a1 1 0 0 1-1-1V3a1 1 0 0 1 1-1zm5 9v3H8v2h3v3h2v-3h3v-2h-3v-3h-2z',
}
