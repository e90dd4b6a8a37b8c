// The eyebrow, title and line over a screen, as the shell's model words them.
import type { PageHead as PageHeadFields } from "../../model/shell/shell";

export function PageHead({ head }: { head: PageHeadFields }) {
  return (
    <div className="zdx-head">
      <div className="zdx-head-eyebrow">{head.eyebrow}</div>
      <h1 className="zdx-head-title">{head.title}</h1>
      <p className="zdx-head-line">{head.line}</p>
    </div>
  );
}
