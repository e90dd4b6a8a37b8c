// Program documents: the templates, their file names and the program workbook.
export { documentContext, programStatus, type DocumentContext, type ProgramStatus } from "./context";
export { stakeholderUpdateMarkdown } from "./markdown";
export { updateOnePager } from "./one-pager";
export { updateDeck } from "./deck";
export { programPage } from "./program-page";
export { roadmapPage } from "./roadmap-page";
export { exportName, workbookName, type DocumentExportKind } from "./names";
export { programWorkbook, type WorkbookSheet, type WorkbookCell } from "./workbook";
