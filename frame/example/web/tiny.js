// No key guard and no library: the page is what the frame gives a program's page by itself.
document.body.dataset.ready = 'true'
