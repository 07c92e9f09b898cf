// SPDX-License-Identifier: MIT
#include "linediagnosis.h"

#include "datamap.h"
#include "lineevent.h"

#include <QLocale>

#include <algorithm>
#include <memory>
#include <optional>

namespace {

// Tells whether a reply points to a cause that further rounds would not change. A good or garbled
// reply is not plain, and one of them is enough to keep the rounds going, since noise and a wrong
// speed are told apart by counting good and bad replies.
bool plain(const LineDiagnosis::Reply &r)
{
    using V = frameverdict::Verdict;
    return r.verdict == V::Silent || r.echo || r.verdict == V::CrcSwapped;
}

} // namespace

// Queues two reads per round and returns; the finding comes later, out of the answer that
// concludes the run. `rounds` must be at least 1: with 0 nothing is queued, so `done` is never
// called.
void LineDiagnosis::run(ControllerLink &link, int rounds, QObject *context, std::function<void(const Finding &)> done)
{
    using Outcome = ControllerLink::Outcome;
    // What the queued reads share; the last one told holds it.
    struct Run
    {
        ControllerLink &link;
        std::function<void(const Finding &)> done;
        std::vector<Reply> replies;
        std::optional<Cause> failure;
        // Set once the finding is made; an answer that still comes after that is dropped, so
        // `done` is not told twice.
        bool over = false;
    };
    auto run = std::make_shared<Run>(Run{link, std::move(done), {}, {}, false});
    const auto conclude = [](Run &r) {
        // Comes before the withdrawal, so that a read answered because of it returns at once
        // instead of concluding again.
        r.over = true;
        r.link.withdraw(&r); // the rounds not needed
        Finding finding = judge(r.replies);
        if (r.failure) {
            // The port's failure says more than the replies before it.
            finding.cause = *r.failure;
            // -1 stands for no version known. The counts and the round trip time still tell of the
            // replies before the failure.
            finding.version = -1;
        }
        if (r.done)
            r.done(finding);
    };
    // All rounds are queued at once, so nothing comes between their reads;
    // the diagnosis stops after a round once the cause is plain.
    for (int round = 0; round < rounds; ++round) {
        const datamap::BlockInfo blocks[] = {datamap::kParameterBlock, datamap::kStatusBlock};
        for (int b = 0; b < 2; ++b) {
            ControllerLink::ReadOptions options;
            options.observe = true;
            ControllerLink::Request request = ControllerLink::Request::blockRead(blocks[b], options);
            // The address of the shared state marks the reads of this run; conclude hands the same
            // address to withdraw.
            request.owner = run.get();
            request.context = context;
            // The cause is weighed only after the status read, over all replies so far. With 3
            // rounds, an echo and a silence in the first conclude after 2 of the 6 reads; two good
            // replies are not plain, so all 6 are made.
            const bool roundEnds = b == 1;
            const bool lastRound = round == rounds - 1;
            const int number = blocks[b].number;
            request.answer = [run, conclude, roundEnds, lastRound, number](const ControllerLink::Read &read) {
                Run &r = *run;
                if (r.over)
                    return;
                // Silence and a bad CRC are results to be judged, not failures. Any other outcome
                // but Good ends the run, and NotOpen becomes PortFailed as well.
                if (read.outcome != Outcome::Good && read.outcome != Outcome::NoReply
                    && read.outcome != Outcome::BadCrc) {
                    // The queue emptied under it (the user chose another
                    // port), or a port that closes under the diagnosis has
                    // failed (whoever runs it has found it open).
                    r.failure = read.outcome == Outcome::Cancelled ? Cause::Cancelled : Cause::PortFailed;
                    conclude(r);
                    return;
                }
                Reply reply;
                reply.block = number;
                // An event that is no reply counts as silence, so classify is given reply events
                // only.
                reply.verdict = read.event.type == LineEvent::Type::Reply ? frameverdict::classify(read.event)
                                                                          : frameverdict::Verdict::Silent;
                // Only the beginning is compared: bytes that follow our own request do not stop it
                // from being an echo.
                reply.echo = !read.received.isEmpty() && read.received.startsWith(read.request);
                reply.bytes = read.reply;
                reply.completeMs = read.completeMs;
                r.replies.push_back(reply);
                // Nothing, or nothing but our own requests or a Modbus
                // device's replies: more rounds would only say it again.
                if (roundEnds && (lastRound || std::all_of(r.replies.begin(), r.replies.end(), plain)))
                    conclude(r);
            };
            link.submit(std::move(request));
        }
    }
}

// Sorts each reply into good or bad, and a bad one into at most one of echo, silent and swapped.
// Garbled replies raise `bad` alone, which is how the sums below notice them.
LineDiagnosis::Finding LineDiagnosis::judge(const std::vector<Reply> &replies)
{
    using V = frameverdict::Verdict;
    Finding f;
    int silent = 0;
    int echoes = 0;
    int swapped = 0;
    for (const Reply &r : replies) {
        if (r.verdict == V::Good) {
            ++f.good;
            f.roundTripMs = std::max(f.roundTripMs, r.completeMs);
            // Only the status block carries the version; with several good status replies the last
            // one stands.
            if (r.block == datamap::kStatusBlock.number)
                f.version = datamap::decodeStatus(r.bytes).SoftwareVersion;
            continue;
        }
        ++f.bad;
        // The echo is tested before the verdict, as it is noted apart from it, and each bad reply
        // may be counted only once for the sums to match `bad`.
        if (r.echo)
            ++echoes;
        else if (r.verdict == V::Silent)
            ++silent;
        else if (r.verdict == V::CrcSwapped)
            ++swapped;
    }
    // The order matters: silence is ruled out first, then any good reply decides between Found and
    // NoisyLine, so 1 good and 5 silent is a noisy line. Echo and ModbusDevice allow silences
    // beside them but nothing else: 1 swapped and 1 silent make 2 bad, a Modbus device, while 1
    // swapped and 1 echo fit neither sum and end as WrongSpeed.
    if (replies.empty() || (silent == f.bad && f.good == 0))
        f.cause = Cause::NoAnswer;
    else if (f.bad == 0)
        f.cause = Cause::Found;
    else if (f.good > 0)
        f.cause = Cause::NoisyLine;
    else if (echoes > 0 && echoes + silent == f.bad)
        f.cause = Cause::Echo;
    else if (swapped > 0 && swapped + silent == f.bad)
        f.cause = Cause::ModbusDevice;
    else
        f.cause = Cause::WrongSpeed;
    return f;
}

QString LineDiagnosis::sentence(const Finding &f)
{
    // There is no default case, so a compiler can warn when a new Cause has no sentence; the empty
    // string is only for a value outside the enum.
    switch (f.cause) {
    case Cause::Found:
        if (f.version < 0)
            return tr("找到控制器。应答在请求后 %1 ms 内到达。").arg(f.roundTripMs);
        return tr("找到控制器，软件版本 %1。应答在请求后 %2 ms 内到达。")
            .arg(versionText(f.version))
            .arg(f.roundTripMs);
    case Cause::NoAnswer:
        return tr("没有应答：可能端口选错、电缆未接好、控制器未通电，或 RS-485 转换器需要设置收发方向。请逐项检查。");
    case Cause::Echo:
        return tr("收到的是本机发出的请求：发送线和接收线连在了一起（环回插头、接错的电缆或会回送的转换器）。"
                  "请换用正确的电缆，或将转换器设为不回送。");
    case Cause::ModbusDevice:
        return tr("应答的 CRC 只有低字节在前时才正确：这条线路上是一台标准 Modbus 设备，不是本控制器。"
                  "请检查所选端口和接线。");
    case Cause::WrongSpeed:
        // The total is good plus bad, silent reads included. From judge, this cause comes with 0
        // good.
        return tr("收到的数据不成帧（%1 次应答中良好 %2 次、错误 %3 次）：线路上某处的速率或数据格式不对"
                  "（例如转换器设成了其他波特率），也可能线路干扰严重。请把线路上的设备都设为 9600 波特、"
                  "8 位数据、无校验、2 位停止位。")
            .arg(f.good + f.bad)
            .arg(f.good)
            .arg(f.bad);
    case Cause::NoisyLine:
        return tr("线路有干扰：%1 次应答中良好 %2 次、错误 %3 次。请检查电缆及其屏蔽和接地，"
                  "让电缆远离动力电缆和变频器，能缩短就缩短。")
            .arg(f.good + f.bad)
            .arg(f.good)
            .arg(f.bad);
    case Cause::PortFailed:
        return tr("端口出错：适配器已断开。请重新插好适配器（工具会自动重新连接），或在端口列表中另选端口。");
    case Cause::NotOpen:
        return tr("所选端口没有打开：适配器已拔出，或端口被其他程序占用。请插回适配器或关闭那个程序，"
                  "也可以用“查找控制器”找出控制器所在的端口。");
    case Cause::Cancelled:
        return tr("诊断已中止：换了端口。需要时请再诊断一次。");
    }
    return QString();
}

// Must cover the same causes as sentence.
QString LineDiagnosis::summary(const Finding &f)
{
    switch (f.cause) {
    case Cause::Found:
        if (f.version < 0)
            return tr("控制器，%1 ms").arg(f.roundTripMs);
        return tr("控制器，软件版本 %1，%2 ms").arg(versionText(f.version)).arg(f.roundTripMs);
    case Cause::NoAnswer:
        return tr("无应答");
    case Cause::Echo:
        return tr("回送本机的请求");
    case Cause::ModbusDevice:
        return tr("标准 Modbus 设备");
    case Cause::WrongSpeed:
        return tr("数据不成帧");
    case Cause::NoisyLine:
        // Good replies out of the total: 4 good and 2 bad give 4 / 6.
        return tr("线路有干扰（良好 %1 / %2）").arg(f.good).arg(f.good + f.bad);
    case Cause::PortFailed:
        return tr("端口出错");
    case Cause::NotOpen:
        return tr("无法打开");
    case Cause::Cancelled:
        return tr("已中止");
    }
    return QString();
}
