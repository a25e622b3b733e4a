/*
 * Caps Qt's global thread pool at one thread.
 */
#include "view/PaintingThreads.h"
#include <QThreadPool>

void LimitPaintingThreads() {
    QThreadPool::globalInstance()->setMaxThreadCount(1);
}
