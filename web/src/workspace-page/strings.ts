export const PAGE_STRINGS = {
  title: "Workspace",
  subtitle: (name: string, zone: string, total: number) =>
    `${name}${zone ? ` · ${zone}` : ""} · ${total} ${total === 1 ? "document" : "documents"}`,
  collections: "Collections",
  documents: "Documents",
  editor: "Document",
  docCount: (n: number) => `${n} ${n === 1 ? "document" : "documents"}`,
  noDocs: "No documents here yet.",
  pickDoc: "Pick a document to see and edit it as JSON.",
  jsonLabel: "Document as JSON",
  save: "Save",
  revert: "Revert",
  unsaved: "Unsaved changes",
  saved: (id: string) => `Saved ${id}.`,
  notJson: "That is not valid JSON; nothing was saved.",
  notObject: "A document is a JSON object; nothing was saved.",
  needsId: "A document needs a text id; nothing was saved.",
} as const;
