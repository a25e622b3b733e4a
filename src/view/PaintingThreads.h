#pragma once

// Qt's raster painting hands each large fill and copy to the global pool of threads and waits
// for it. While the view follows the play line it repaints every timer tick, and waking two or
// more pool threads for each copy costs more than the copies (about a fifth of the whole
// process's CPU while playing). One pool thread keeps the hand-over and drops most wake-ups;
// nothing else of the program uses the pool. Call once after the application is made.
void LimitPaintingThreads();
