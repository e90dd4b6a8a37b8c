// On a loaded machine (CI builds beside the tests) a render can take longer than the
// testing library's one second wait: the findBy and waitFor calls wait as long as a
// test may take, so only a screen that never shows the text fails.
import { configure } from "@testing-library/dom";

configure({ asyncUtilTimeout: 15000 });
