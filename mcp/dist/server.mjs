// The development build's lookup path for the tool server; the server itself
// lives one folder up so the release install can carry it as mcp/server.mjs.
import "../server.mjs";
