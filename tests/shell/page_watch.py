"""What went wrong in a page while a test drove it: page errors, rejections nobody handled,
console errors and content-policy violations, each as one line."""

INSTALL = """
    if (!window.__pageWatch) {
      const seen = (window.__pageWatch = []);
      const push = (kind, text) => seen.push(kind + ': ' + text);
      window.addEventListener('error', (e) => push('page error', String(e.message)));
      window.addEventListener('unhandledrejection', (e) => push('unhandled rejection', String(e.reason)));
      document.addEventListener('securitypolicyviolation',
        (e) => push('content policy', e.effectiveDirective + ' ' + e.blockedURI));
      const original = console.error;
      console.error = function (...args) {
        push('console error', args.map(String).join(' '));
        return original.apply(this, args);
      };
    }
    return true;"""


def install(session):
    """Starts watching; call again after each navigation (a new page forgets the watch)."""
    session.execute(INSTALL)


def problems(session):
    return session.execute("return window.__pageWatch ? [...window.__pageWatch] : ['the watch is not installed']")
