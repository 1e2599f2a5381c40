// The sandbox of the frames that show the maker's web pages. The framed site keeps its scripts, forms, pop-ups
// and its own origin (so its log-ins and storage work), but may not navigate the launcher's window: without
// "allow-top-navigation" a click inside the frame cannot replace the launcher's page with the remote one.
export const FRAMED_PAGE_SANDBOX = 'allow-scripts allow-forms allow-popups allow-same-origin'
