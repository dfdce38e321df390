/* Linked into every program except the fuzzing one when the libraries carry libFuzzer's
   coverage hooks: the table of instrumented places (__sancov_pcs, 17 MB in a tool) is read
   by libFuzzer alone, and in a program without it only sits in the writable data that the
   leak checker scans word by word at every exit. Its bounds are weak symbols, so the
   runtime's no-op receives an empty table; the counters the code writes stay. */
SECTIONS { /DISCARD/ : { *(__sancov_pcs) } } INSERT AFTER .bss;
