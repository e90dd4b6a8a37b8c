// The page's content policy. The shell sends the same text as a header; the built page also
// carries it as a meta tag. connect-src admits no IPC origin: nothing here uses one.
export const CONTENT_POLICY = [
  "default-src 'self'",
  "style-src 'self' 'unsafe-inline' https://fonts.googleapis.com",
  "img-src 'self' data: blob:",
  "media-src 'self' blob:",
  "font-src 'self' data: https://fonts.gstatic.com",
  "connect-src 'self'",
].join("; ");
