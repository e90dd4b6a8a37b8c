// Reads a file the user hands in: text files here, spreadsheets and Word documents through
// the native reader.
const TEXT_TYPES = /\.(txt|md|markdown|text|csv|tsv|json|log|vtt|srt)$/i;
const MAX_BYTES = 40 * 1024 * 1024;

function base64(bytes: Uint8Array): string {
  let binary = "";
  const step = 0x8000;
  for (let i = 0; i < bytes.length; i += step) binary += String.fromCharCode(...bytes.subarray(i, i + step));
  return btoa(binary);
}

function failureText(failure: unknown): string {
  const text = failure instanceof Error ? failure.message : typeof failure === "string" ? failure : "";
  return text.replace(/^Error:\s*/, "") || "That file could not be read.";
}

export async function readFileText(file: File, readDocument: (name: string, data: string) => Promise<string>): Promise<string> {
  if (file.size > MAX_BYTES) throw new Error("That file is too big to read here.");
  try {
    const bytes = new Uint8Array(await file.arrayBuffer());
    if (TEXT_TYPES.test(file.name)) {
      const text = new TextDecoder("utf-8").decode(bytes).replace(/^\uFEFF/, "");
      if (!text.trim()) throw new Error("That file had no text in it.");
      return text;
    }
    return await readDocument(file.name, base64(bytes));
  } catch (failure) {
    throw new Error(failureText(failure));
  }
}
