import { configure } from "@testing-library/dom";

// waitFor only bounds a failure, as the test timeout does: while parallel builds load the
// machine, a file read or a render that takes milliseconds on its own can take over a second.
configure({ asyncUtilTimeout: 10000 });
