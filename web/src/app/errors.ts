/** The one sentence of a failure, without a leading "Error: ". */
export function errorSentence(failure: unknown): string {
  const text =
    failure instanceof Error
      ? failure.message
      : typeof failure === "string"
        ? failure
        : failure && typeof (failure as { message?: unknown }).message === "string"
          ? (failure as { message: string }).message
          : String(failure);
  return text.replace(/^Error: /, "");
}
