// The page shown when the workspace cannot be loaded at all.
import { STRINGS } from "../strings";

export function ErrorPage({ message }: { message: string }) {
  return (
    <main className="zdx-error-page" role="alert">
      <h1>{STRINGS.loadFailedTitle}</h1>
      <p>{message}</p>
    </main>
  );
}
