// Run by QueuedOrderTest under the thread sanitizer, with the stand-in for
// Qt's locks and queues: a thread writes a plain int and emits, and a worker
// thread reads the int in a queued call.
//   queued     the call is the queued signal that thread emitted: Qt orders
//              the write before the read, so nothing may be reported;
//   unrelated  the thread's signal has no receiver and the call comes from
//              another sender on another thread: nothing orders the write
//              before the read, and the sanitizer must report the race.
// Prints "read <value>" once the worker has read.
#include <QCoreApplication>
#include <QObject>
#include <QThread>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <thread>

namespace {

int g_value = 0;

class CSender : public QObject
{
    Q_OBJECT
signals:
    void signalValueWritten();
};

// Relaxed on purpose, as every flag between the threads here: each thread
// learns how far another has come without being ordered after it.
void Await(const std::atomic<bool>& flag)
{
    while (!flag.load(std::memory_order_relaxed))
        std::this_thread::yield();
}

class CReader : public QObject
{
    Q_OBJECT
public slots:
    void OnRead()
    {
        m_read = g_value;
        m_done.store(true);
    }

public:
    int m_read = -1;
    std::atomic<bool> m_done{false};
};

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2 || (std::strcmp(argv[1], "queued") != 0 && std::strcmp(argv[1], "unrelated") != 0)) {
        std::fprintf(stderr, "usage: %s queued|unrelated\n", argv[0]);
        return 2;
    }
    const bool queued = std::strcmp(argv[1], "queued") == 0;
    QCoreApplication application(argc, argv);
    QThread worker;
    CReader reader;
    reader.moveToThread(&worker);
    worker.start();

    CSender writerSignal; // emitted by the writing thread
    CSender otherSignal;  // emitted by this thread
    QObject::connect(queued ? &writerSignal : &otherSignal, &CSender::signalValueWritten, &reader, &CReader::OnRead,
                     Qt::QueuedConnection);

    std::atomic<bool> written{false};
    std::thread writer([&] {
        g_value = 7;
        emit writerSignal.signalValueWritten();
        written.store(true, std::memory_order_relaxed);
    });
    Await(written);
    if (!queued)
        emit otherSignal.signalValueWritten();
    while (!reader.m_done.load())
        std::this_thread::yield();
    writer.join();
    worker.quit();
    worker.wait();
    std::printf("read %d\n", reader.m_read);
    return 0;
}

#include "QueuedOrderProbe.moc"
