<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_GB" sourcelanguage="zh_CN">
<context>
    <name>FrmLanguage</name>
    <message>
        <source>请选择</source>
        <translation>Please Select</translation>
    </message>
    <message>
        <source>简体中文</source>
        <translation>Chinese</translation>
    </message>
    <message>
        <source>继续</source>
        <translation>Continue</translation>
    </message>
    <message>
        <source>退出</source>
        <translation>Exit</translation>
    </message>
    <message>
        <source>口令输入:</source>
        <translation>Enter password:</translation>
    </message>
    <message>
        <source>服务口令</source>
        <translation>Service access code</translation>
    </message>
    <message>
        <source>服务口令的设置有误：
%1

在修复之前，任何口令都不能进入服务模式，出厂口令也不能。
用 ksw560m-access-code --reset 恢复出厂口令，或用 ksw560m-access-code 设置新的口令。</source>
        <translation>The service access code setting is damaged:
%1

Until it is repaired no access code (the factory code neither) opens service mode.
Run ksw560m-access-code --reset to restore the factory code, or ksw560m-access-code to set a new code.</translation>
    </message>
</context>
<context>
    <name>LineStatus</name>
    <message>
        <source>通信中断</source>
        <translation>Line lost</translation>
    </message>
    <message>
        <source>串口已断开。插回同一个串口适配器后，通信自动恢复。</source>
        <translation>The serial port has gone. Plug the same adapter back in and the line is taken back by itself.</translation>
    </message>
</context>
<context>
    <name>MainForm</name>
    <message>
        <source>KSW560M测试软件 Version 1.2</source>
        <translation>KSW560M test v1.2</translation>
    </message>
    <message>
        <source>测试</source>
        <translation>Test(&amp;T)</translation>
    </message>
    <message>
        <source>控制器参数设置</source>
        <translation>Controller config(&amp;S)</translation>
    </message>
    <message>
        <source>参数整定</source>
        <translation>Adjust</translation>
    </message>
    <message>
        <source>口令</source>
        <translation>Password(&amp;K)</translation>
    </message>
    <message>
        <source>软件退出</source>
        <translation>Exit(&amp;X)</translation>
    </message>
    <message>
        <source>无效</source>
        <translation>none</translation>
    </message>
</context>
<context>
    <name>Messages</name>
    <message>
        <source>无有效串行通讯口！</source>
        <translation>Please check Commuication port!</translation>
    </message>
    <message>
        <source>警  告</source>
        <translation>Warning</translation>
    </message>
    <message>
        <source>警告!       <byte value="xd"/>控制器没反应或数据传输错误!</source>
        <translation>Warning!       <byte value="xd"/>No respond or data tranfer error!</translation>
    </message>
    <message>
        <source>告警</source>
        <translation>warning</translation>
    </message>
    <message>
        <source>确实要写入？</source>
        <translation>Really write?</translation>
    </message>
    <message>
        <source>写入参数</source>
        <translation>write parameters</translation>
    </message>
    <message>
        <source>确实要退出测试软件吗？</source>
        <translation>Really exit？</translation>
    </message>
    <message>
        <source>退出</source>
        <translation>exit</translation>
    </message>
    <message>
        <source>通讯失败！</source>
        <translation>Communication fail！</translation>
    </message>
    <message>
        <source>写入错误</source>
        <translation>Write error</translation>
    </message>
    <message>
        <source>Ⅱ路电压异常延时须为0到60的整数！</source>
        <translation>2# abnormal delay must be a whole number from 0 to 60!</translation>
    </message>
    <message>
        <source>修正值须为0到999的整数！</source>
        <translation>A correction value must be a whole number from 0 to 999!</translation>
    </message>
    <message>
        <source>配置文件没有保存：
%1</source>
        <translation>The configuration file was not saved:
%1</translation>
    </message>
    <message>
        <source>保存配置</source>
        <translation>Save config</translation>
    </message>
    <message>
        <source>“%1”不是数字，没有写入。
修正值须为0到999的整数！</source>
        <translation>&quot;%1&quot; is not a number and was not written.
A correction must be a whole number from 0 to 999!</translation>
    </message>
</context>
<context>
    <name>ParameterButtons</name>
    <message>
        <source>写入已完成 %1%</source>
        <translation>finishing %1%</translation>
    </message>
</context>
<context>
    <name>ParameterScreen</name>
    <message>
        <source>参数</source>
        <translation>Item</translation>
    </message>
    <message>
        <source>当前值</source>
        <translation>current value</translation>
    </message>
    <message>
        <source>最小值</source>
        <comment>column heading</comment>
        <translation>min</translation>
    </message>
    <message>
        <source>最大值</source>
        <comment>column heading</comment>
        <translation>max</translation>
    </message>
    <message>
        <source>Ⅰ路电压异常延时</source>
        <translation>1# abnormal delay</translation>
    </message>
    <message>
        <source>Ⅱ路电压异常延时</source>
        <translation>2# abnormal delay</translation>
    </message>
    <message>
        <source>发电机组停机延时</source>
        <translation>generator stop delay </translation>
    </message>
    <message>
        <source>电压上限值 </source>
        <translation>over voltage</translation>
    </message>
    <message>
        <source>电压下限值 </source>
        <translation>under voltage</translation>
    </message>
    <message>
        <source>最小值</source>
        <comment>button</comment>
        <translation>Min value</translation>
    </message>
    <message>
        <source>最大值</source>
        <comment>button</comment>
        <translation>Max value</translation>
    </message>
    <message>
        <source>从控制器读入</source>
        <translation>Read from contrller</translation>
    </message>
    <message>
        <source>写入控制器</source>
        <translation>Write to contrller</translation>
    </message>
    <message>
        <source>出厂默认值</source>
        <translation>Restore default</translation>
    </message>
    <message>
        <source>保存配置</source>
        <translation>Save config</translation>
    </message>
    <message>
        <source>载入配置</source>
        <translation>Load config</translation>
    </message>
    <message>
        <source>通讯参数</source>
        <translation>Communication Parameters</translation>
    </message>
    <message>
        <source>串行口:</source>
        <translation>Serial port:</translation>
    </message>
    <message>
        <source>波特率:</source>
        <translation>Baud rate:</translation>
    </message>
    <message>
        <source>数据位:</source>
        <translation>Data Bit:</translation>
    </message>
    <message>
        <source>校验位:</source>
        <translation>Parity Bit:</translation>
    </message>
    <message>
        <source>停止位:</source>
        <translation>Stop Bit:</translation>
    </message>
    <message>
        <source>8位</source>
        <translation>8 bit</translation>
    </message>
    <message>
        <source>无</source>
        <translation>No</translation>
    </message>
    <message>
        <source>2位</source>
        <translation>2 bit</translation>
    </message>
    <message>
        <source>交流选项</source>
        <translation>AC option</translation>
    </message>
    <message>
        <source>交流制式</source>
        <translation>AC System</translation>
    </message>
    <message>
        <source>优先级</source>
        <translation>Priority Select</translation>
    </message>
    <message>
        <source>I路主用</source>
        <translation>1# main</translation>
    </message>
    <message>
        <source>II路主用</source>
        <translation>2# main</translation>
    </message>
    <message>
        <source>无主用</source>
        <translation>no main</translation>
    </message>
    <message>
        <source>发电机开机</source>
        <translation>Gens start state</translation>
    </message>
    <message>
        <source>常开输出</source>
        <translation>open</translation>
    </message>
    <message>
        <source>常闭输出</source>
        <translation>close</translation>
    </message>
    <message>
        <source>单相2线</source>
        <translation>Single phase,2 wire</translation>
    </message>
    <message>
        <source>3相4线</source>
        <translation>3 phase,4 wire</translation>
    </message>
    <message>
        <source>写入已完成 </source>
        <translation>finishing </translation>
    </message>
</context>
<context>
    <name>StaleMarks</name>
    <message>
        <source>最后有效回复: %1</source>
        <translation>Last good reply: %1</translation>
    </message>
    <message>
        <source>尚无有效回复</source>
        <translation>No good reply yet</translation>
    </message>
</context>
<context>
    <name>LiveScreen</name>
    <message>
        <source>I路正常</source>
        <translation>1# Normal</translation>
    </message>
    <message>
        <source>II路正常</source>
        <translation>2# Normal</translation>
    </message>
    <message>
        <source>I路接通</source>
        <translation>1# Shut</translation>
    </message>
    <message>
        <source>II路接通</source>
        <translation>2# Shut</translation>
    </message>
    <message>
        <source>1#合闸</source>
        <translation>1# Shut</translation>
    </message>
    <message>
        <source>2#合闸</source>
        <translation>2# Shut</translation>
    </message>
    <message>
        <source>自动</source>
        <translation>Auto</translation>
    </message>
    <message>
        <source>手动</source>
        <translation>Manu</translation>
    </message>
    <message>
        <source>I路主用</source>
        <comment>mimic lamp caption</comment>
        <translation>1# main</translation>
    </message>
    <message>
        <source>II路主用</source>
        <comment>mimic lamp caption</comment>
        <translation>2# main </translation>
    </message>
    <message>
        <source>电参量</source>
        <translation>Electric quantity</translation>
    </message>
    <message>
        <source>I路电源</source>
        <translation>1# Power</translation>
    </message>
    <message>
        <source>II路电源</source>
        <translation>2# Power</translation>
    </message>
    <message>
        <source>合闸电压</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>延时参数</source>
        <translation>delay parameters</translation>
    </message>
    <message>
        <source>Ⅰ路电压正常延时</source>
        <translation>1# normal delay</translation>
    </message>
    <message>
        <source>Ⅱ路电压正常延时</source>
        <translation>2# normal delay</translation>
    </message>
    <message>
        <source>发电机组开机延时</source>
        <translation>gens start delay </translation>
    </message>
    <message>
        <source>I路状态量</source>
        <translation>1# Alarms</translation>
    </message>
    <message>
        <source>电压过高</source>
        <translation>over volt</translation>
    </message>
    <message>
        <source>电压过低</source>
        <translation>under volt</translation>
    </message>
    <message>
        <source>II路状态量</source>
        <translation>2# Alarms</translation>
    </message>
    <message>
        <source>其它</source>
        <translation>Other</translation>
    </message>
    <message>
        <source>发电机组起动</source>
        <translation>gens start</translation>
    </message>
    <message>
        <source>Ⅰ路电压修正值</source>
        <translation>1# Correct value</translation>
    </message>
    <message>
        <source>Ⅰ路A相电压修正值</source>
        <translation>1# A Correction</translation>
    </message>
    <message>
        <source>Ⅰ路B相电压修正值</source>
        <translation>1# B Correction</translation>
    </message>
    <message>
        <source>Ⅰ路C相电压修正值</source>
        <translation>1# C Correction</translation>
    </message>
    <message>
        <source>写入1A</source>
        <translation>write</translation>
    </message>
    <message>
        <source>写入1B</source>
        <translation>write</translation>
    </message>
    <message>
        <source>写入1C</source>
        <translation>write</translation>
    </message>
    <message>
        <source>Ⅱ路电压修正值</source>
        <translation>2# Correct value</translation>
    </message>
    <message>
        <source>Ⅱ路A相电压修正值</source>
        <translation>2# A Correction</translation>
    </message>
    <message>
        <source>Ⅱ路B相电压修正值</source>
        <translation>2# B Correction</translation>
    </message>
    <message>
        <source>Ⅱ路C相电压修正值</source>
        <translation>2# C Correction</translation>
    </message>
    <message>
        <source>写入2A</source>
        <translation>write</translation>
    </message>
    <message>
        <source>写入2B</source>
        <translation>write</translation>
    </message>
    <message>
        <source>写入2C</source>
        <translation>write</translation>
    </message>
    <message>
        <source>写入所有修正值</source>
        <translation>write correction</translation>
    </message>
    <message>
        <source>模块地址</source>
        <translation>Address</translation>
    </message>
    <message>
        <source>通信参数:9600,8,N,2</source>
        <translation>Baud rate:9600,8,N,2</translation>
    </message>
    <message>
        <source>发送</source>
        <translation>Txd</translation>
    </message>
    <message>
        <source>接收</source>
        <translation>Rxd</translation>
    </message>
    <message>
        <source>控制器软件版本</source>
        <translation>Control soft</translation>
    </message>
</context>
<context>
    <name>NetworkPortDialog</name>
    <message>
        <source>网络端口</source>
        <translation>Network port</translation>
    </message>
    <message>
        <source>主机：</source>
        <translation>Host:</translation>
    </message>
    <message>
        <source>端口：</source>
        <translation>Port:</translation>
    </message>
    <message>
        <source>方式：</source>
        <translation>Kind:</translation>
    </message>
    <message>
        <source>原始 TCP</source>
        <translation>Raw TCP</translation>
    </message>
    <message>
        <source>RFC 2217（Telnet）</source>
        <translation>RFC 2217 (Telnet)</translation>
    </message>
    <message>
        <source>连接</source>
        <translation>Connect</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>IP 地址或主机名</source>
        <translation>IP address or host name</translation>
    </message>
    <message>
        <source>主机地址无效：请输入 IP 地址或主机名。</source>
        <translation>Invalid host: enter an IP address or a host name.</translation>
    </message>
    <message>
        <source>正在连接 %1 …</source>
        <translation>Connecting to %1 …</translation>
    </message>
    <message>
        <source>已连接：%1 已加入端口列表。</source>
        <translation>Connected: %1 is now in the port list.</translation>
    </message>
    <message>
        <source>连接被拒绝：该端口上没有服务。</source>
        <translation>Connection refused: nothing listens on that port.</translation>
    </message>
    <message>
        <source>无法到达：没有通往该主机的路由。</source>
        <translation>No route to the host.</translation>
    </message>
    <message>
        <source>找不到该主机名。</source>
        <translation>Host name not found.</translation>
    </message>
    <message>
        <source>超时：3 秒内未建立连接。</source>
        <translation>Timed out: no connection within 3 s.</translation>
    </message>
    <message>
        <source>不是 RFC 2217 服务器：对方未接受 COM-PORT-OPTION。</source>
        <translation>Not an RFC 2217 server: the COM-PORT-OPTION was not accepted.</translation>
    </message>
    <message>
        <source>服务器拒绝了线路设置：%1</source>
        <translation>The server refused a line setting: %1</translation>
    </message>
    <message>
        <source>连接中断。</source>
        <translation>The connection broke off.</translation>
    </message>
</context>
<context>
    <name>NetworkPorts</name>
    <message>
        <source>%1（原始 TCP）</source>
        <translation>%1 (raw TCP)</translation>
    </message>
    <message>
        <source>%1（RFC 2217）</source>
        <translation>%1 (RFC 2217)</translation>
    </message>
</context>
<context>
    <name>ToolsMenu</name>
    <message>
        <source>会话记录</source>
        <translation>Session records</translation>
    </message>
    <message>
        <source>会话记录已停止，不再写入文件。测试、命令和其他功能照常进行。</source>
        <translation>The session records have stopped; no more is written to the files. Polling, commands and everything else go on.</translation>
    </message>
    <message>
        <source>工具</source>
        <translation>Tools(&amp;O)</translation>
    </message>
    <message>
        <source>网络端口(&amp;N)…</source>
        <translation>&amp;Network port…</translation>
    </message>
    <message>
        <source>线路监视器(&amp;M)…</source>
        <translation>Line &amp;monitor…</translation>
    </message>
    <message>
        <source>事件(&amp;E)…</source>
        <translation>&amp;Events…</translation>
    </message>
    <message>
        <source>趋势(&amp;T)…</source>
        <translation>&amp;Trend…</translation>
    </message>
    <message>
        <source>打开会话文件夹(&amp;F)</source>
        <translation>Open session &amp;folder</translation>
    </message>
    <message>
        <source>设置(&amp;S)…</source>
        <translation>&amp;Settings…</translation>
    </message>
    <message>
        <source>诊断线路(&amp;D)…</source>
        <translation>&amp;Diagnose line…</translation>
    </message>
    <message>
        <source>比较参数(&amp;C)…</source>
        <translation>&amp;Compare parameters…</translation>
    </message>
    <message>
        <source>服务报告(&amp;R)…</source>
        <translation>Service &amp;report…</translation>
    </message>
    <message>
        <source>用户指南(&amp;G)…</source>
        <translation>User &amp;guide…</translation>
    </message>
    <message>
        <source>关于(&amp;A)…</source>
        <translation>&amp;About…</translation>
    </message>
</context>
<context>
    <name>EventLog</name>
    <message>
        <source>%1路电源欠压</source>
        <translation>Source %1 under-voltage</translation>
    </message>
    <message>
        <source>%1路电源正常</source>
        <translation>Source %1 normal</translation>
    </message>
    <message>
        <source>%1路电源状态代码 %2</source>
        <translation>Source %1 state code %2</translation>
    </message>
    <message>
        <source>%1路电源过压</source>
        <translation>Source %1 over-voltage</translation>
    </message>
    <message>
        <source>%1：%2</source>
        <translation>%1: %2</translation>
    </message>
    <message>
        <source>CRC 错误</source>
        <translation>CRC wrong</translation>
    </message>
    <message>
        <source>II路A相修正值</source>
        <translation>correction II phase A</translation>
    </message>
    <message>
        <source>II路B相修正值</source>
        <translation>correction II phase B</translation>
    </message>
    <message>
        <source>II路C相修正值</source>
        <translation>correction II phase C</translation>
    </message>
    <message>
        <source>I路A相修正值</source>
        <translation>correction I phase A</translation>
    </message>
    <message>
        <source>I路B相修正值</source>
        <translation>correction I phase B</translation>
    </message>
    <message>
        <source>I路C相修正值</source>
        <translation>correction I phase C</translation>
    </message>
    <message>
        <source>II路合闸命令</source>
        <translation>Close source II command</translation>
    </message>
    <message>
        <source>I路合闸命令</source>
        <translation>Close source I command</translation>
    </message>
    <message>
        <source>II路开关分闸</source>
        <translation>Switch II open</translation>
    </message>
    <message>
        <source>II路开关合闸</source>
        <translation>Switch II closed</translation>
    </message>
    <message>
        <source>I路开关分闸</source>
        <translation>Switch I open</translation>
    </message>
    <message>
        <source>I路开关合闸</source>
        <translation>Switch I closed</translation>
    </message>
    <message>
        <source>II路异常延时</source>
        <translation>source II abnormal delay</translation>
    </message>
    <message>
        <source>I路异常延时</source>
        <translation>source I abnormal delay</translation>
    </message>
    <message>
        <source>主电源优先</source>
        <translation>main-source priority</translation>
    </message>
    <message>
        <source>主电源优先代码 %1</source>
        <translation>Main-source priority code %1</translation>
    </message>
    <message>
        <source>事件</source>
        <translation>Event</translation>
    </message>
    <message>
        <source>交流制式</source>
        <translation>AC system</translation>
    </message>
    <message>
        <source>停机延时</source>
        <translation>stop delay</translation>
    </message>
    <message>
        <source>写入%1 = %2：%3</source>
        <translation>Write %1 = %2: %3</translation>
    </message>
    <message>
        <source>发电机停止</source>
        <translation>Generator stop</translation>
    </message>
    <message>
        <source>发电机启动</source>
        <translation>Generator start</translation>
    </message>
    <message>
        <source>回送不符</source>
        <translation>echo differs</translation>
    </message>
    <message>
        <source>寄存器 %1</source>
        <translation>register %1</translation>
    </message>
    <message>
        <source>已取消</source>
        <translation>cancelled</translation>
    </message>
    <message>
        <source>成功</source>
        <translation>done</translation>
    </message>
    <message>
        <source>手动方式</source>
        <translation>Manual mode</translation>
    </message>
    <message>
        <source>手动方式命令</source>
        <translation>Manual mode command</translation>
    </message>
    <message>
        <source>数值超出范围</source>
        <translation>value out of range</translation>
    </message>
    <message>
        <source>无应答</source>
        <translation>no reply</translation>
    </message>
    <message>
        <source>时间</source>
        <translation>Time</translation>
    </message>
    <message>
        <source>欠压值</source>
        <translation>under-voltage limit</translation>
    </message>
    <message>
        <source>端口 %1 无法打开</source>
        <translation>Port %1 could not be opened</translation>
    </message>
    <message>
        <source>端口改为 %1</source>
        <translation>Port changed to %1</translation>
    </message>
    <message>
        <source>端口故障</source>
        <translation>port failed</translation>
    </message>
    <message>
        <source>端口未打开</source>
        <translation>port not open</translation>
    </message>
    <message>
        <source>线圈 %1 命令</source>
        <translation>Coil %1 command</translation>
    </message>
    <message>
        <source>线路中断：连续 %1 次读取无正确应答</source>
        <translation>Line lost: %1 reads in a row without a good reply</translation>
    </message>
    <message>
        <source>线路忙</source>
        <translation>line busy</translation>
    </message>
    <message>
        <source>线路恢复：控制器有应答</source>
        <translation>Line back: the controller replies</translation>
    </message>
    <message>
        <source>自动方式</source>
        <translation>Automatic mode</translation>
    </message>
    <message>
        <source>自动方式命令</source>
        <translation>Automatic mode command</translation>
    </message>
    <message>
        <source>记录已停止：%1</source>
        <translation>Records stopped: %1</translation>
    </message>
    <message>
        <source>读取参数：%1</source>
        <translation>Read parameters: %1</translation>
    </message>
    <message>
        <source>读取参数：%1（I路异常延时 %2，II路异常延时 %3，停机延时 %4，过压值 %5，欠压值 %6，交流制式 %7，主电源优先 %8）</source>
        <translation>Read parameters: %1 (source I abnormal delay %2, source II abnormal delay %3, stop delay %4, over-voltage %5, under-voltage %6, AC system %7, priority %8)</translation>
    </message>
    <message>
        <source>过压值</source>
        <translation>over-voltage limit</translation>
    </message>
    <message>
        <source>配置已从 %1 载入</source>
        <translation>Configuration loaded from %1</translation>
    </message>
    <message>
        <source>配置已保存到 %1</source>
        <translation>Configuration saved to %1</translation>
    </message>
    <message>
        <source>配置文件 %1 无法载入</source>
        <translation>Configuration file %1 could not be loaded</translation>
    </message>
    <message>
        <source>配置无法保存到 %1</source>
        <translation>Configuration could not be saved to %1</translation>
    </message>
    <message>
        <source>控制器软件版本与断线前不同：%1 → %2。接上的可能是另一台控制器。</source>
        <translation>The controller reports software version %2, not %1 as before the line was lost: this may be another controller.</translation>
    </message>
    <message>
        <source>主电源优先：%1</source>
        <translation>Main-source priority: %1</translation>
    </message>
    <message>
        <source>线路恢复：控制器有应答。端口 %1 只凭设备路径认回（没有序列号可核对），接上的不一定是原来的适配器和控制器。</source>
        <translation>Line back: the controller replies. Port %1 was recognised by its device path alone (it has no serial number to check), so the adapter and controller may not be the ones from before.</translation>
    </message>
    <message>
        <source>线路中断：端口故障</source>
        <translation>Line lost: the port failed</translation>
    </message>
    <message>
        <source>%1：之后的轮询读到了相应的变化</source>
        <translation>%1: the polls after it saw the change</translation>
    </message>
    <message>
        <source>%1：之后 %2 次轮询未见变化（控制器处于自动方式）</source>
        <translation>%1: no change seen in the %2 polls after it (the controller was in automatic mode)</translation>
    </message>
    <message>
        <source>%1：之后 %2 次轮询未见变化（控制器处于手动方式）</source>
        <translation>%1: no change seen in the %2 polls after it (the controller was in manual mode)</translation>
    </message>
    <message>
        <source>%1：控制器已确认命令</source>
        <translation>%1: command confirmed by the controller</translation>
    </message>
    <message>
        <source>线路恢复：控制器有应答。适配器回来时的端口名是 %1（断线前是 %2）。</source>
        <translation>Line back: the controller answers. The adapter came back as %1 (before the loss: %2).</translation>
    </message>
</context>
<context>
    <name>LineRecordModel</name>
    <message>
        <source>CRC 字节为标准 Modbus 顺序</source>
        <translation>CRC bytes in standard Modbus order</translation>
    </message>
    <message>
        <source>CRC 错误</source>
        <translation>CRC wrong</translation>
    </message>
    <message>
        <source>丢弃的残留数据</source>
        <translation>left over, dropped</translation>
    </message>
    <message>
        <source>写寄存器 %1 = %2</source>
        <translation>write register %1 = %2</translation>
    </message>
    <message>
        <source>写线圈 %1</source>
        <translation>write coil %1</translation>
    </message>
    <message>
        <source>判定</source>
        <translation>Verdict</translation>
    </message>
    <message>
        <source>发送</source>
        <translation>out</translation>
    </message>
    <message>
        <source>字节</source>
        <translation>Bytes</translation>
    </message>
    <message>
        <source>已确认</source>
        <translation>confirmed</translation>
    </message>
    <message>
        <source>接收</source>
        <translation>in</translation>
    </message>
    <message>
        <source>方向</source>
        <translation>Dir.</translation>
    </message>
    <message>
        <source>时间</source>
        <translation>Time</translation>
    </message>
    <message>
        <source>窗口内无数据</source>
        <translation>nothing in the window</translation>
    </message>
    <message>
        <source>第 %1 字节不同</source>
        <translation>differs at byte %1</translation>
    </message>
    <message>
        <source>良好</source>
        <translation>good</translation>
    </message>
    <message>
        <source>读数据块 %1</source>
        <translation>read block %1</translation>
    </message>
    <message>
        <source>距请求 ms</source>
        <translation>ms since request</translation>
    </message>
    <message>
        <source>长度</source>
        <translation>Length</translation>
    </message>
    <message>
        <source>长度错误 %1 / %2</source>
        <translation>wrong length %1 of %2</translation>
    </message>
</context>
<context>
    <name>SessionRecords</name>
    <message>
        <source>无法写入 %1：%2</source>
        <translation>Cannot write %1: %2</translation>
    </message>
    <message>
        <source>无法创建文件夹 %1</source>
        <translation>Cannot create the folder %1</translation>
    </message>
</context>
<context>
    <name>LineMonitorWindow</name>
    <message>
        <source>仅问题</source>
        <translation>Problems only</translation>
    </message>
    <message>
        <source>全部帧</source>
        <translation>All frames</translation>
    </message>
    <message>
        <source>另存为文本</source>
        <translation>Save as text</translation>
    </message>
    <message>
        <source>另存为文本…</source>
        <translation>Save as text…</translation>
    </message>
    <message>
        <source>回送</source>
        <translation>Echoes</translation>
    </message>
    <message>
        <source>所有文件 (*)</source>
        <translation>All files (*)</translation>
    </message>
    <message>
        <source>数据块应答</source>
        <translation>Block replies</translation>
    </message>
    <message>
        <source>文本文件 (*.txt)</source>
        <translation>Text files (*.txt)</translation>
    </message>
    <message>
        <source>暂停</source>
        <translation>Pause</translation>
    </message>
    <message>
        <source>残留数据</source>
        <translation>Leftovers</translation>
    </message>
    <message>
        <source>清零</source>
        <translation>Reset</translation>
    </message>
    <message>
        <source>线路监视器</source>
        <translation>Line monitor</translation>
    </message>
    <message>
        <source>请求 %1&#x3000;良好 %2&#x3000;错误 %3&#x3000;无应答 %4</source>
        <translation>Requests %1   good %2   bad %3   silent %4</translation>
    </message>
    <message>
        <source>请求</source>
        <translation>Requests</translation>
    </message>
    <message>
        <source>帧记录没有保存：
%1

原因：%2

监视器中的帧仍在，可以换一个位置再保存。</source>
        <translation>The frames were not saved:
%1

Reason: %2

The frames are still in the monitor; save them to another place.</translation>
    </message>
</context>
<context>
    <name>EventsWindow</name>
    <message>
        <source>事件</source>
        <translation>Events</translation>
    </message>
</context>
<context>
    <name>TrendPlot</name>
    <message>
        <source>- - 过压 / 欠压限值</source>
        <translation>over- / under-voltage limits</translation>
    </message>
    <message>
        <source>A相</source>
        <translation>Phase A</translation>
    </message>
    <message>
        <source>B相</source>
        <translation>Phase B</translation>
    </message>
    <message>
        <source>C相</source>
        <translation>Phase C</translation>
    </message>
    <message>
        <source>II路电源</source>
        <translation>Source II</translation>
    </message>
    <message>
        <source>I路电源</source>
        <translation>Source I</translation>
    </message>
    <message>
        <source>合闸电压</source>
        <translation>Closing voltage</translation>
    </message>
</context>
<context>
    <name>TrendWindow</name>
    <message>
        <source>时间范围</source>
        <translation>Time span</translation>
    </message>
    <message>
        <source>趋势</source>
        <translation>Trend</translation>
    </message>
    <message numerus="yes">
        <source>%n 分钟</source>
        <translation>
            <numerusform>%n minute</numerusform>
            <numerusform>%n minutes</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n 小时</source>
        <translation>
            <numerusform>%n hour</numerusform>
            <numerusform>%n hours</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>RecordsSettingsWindow</name>
    <message>
        <source>会话文件夹的位置</source>
        <translation>Where session folders go</translation>
    </message>
    <message>
        <source>写入会话记录（session.csv、events.csv）</source>
        <translation>Write session records (session.csv, events.csv)</translation>
    </message>
    <message>
        <source>应用</source>
        <translation>Apply</translation>
    </message>
    <message>
        <source>本次会话尚未写入文件。</source>
        <translation>Nothing of this session has been written yet.</translation>
    </message>
    <message>
        <source>本次会话：%1</source>
        <translation>This session: %1</translation>
    </message>
    <message>
        <source>浏览…</source>
        <translation>Browse…</translation>
    </message>
    <message>
        <source>设置</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>默认</source>
        <translation>Default</translation>
    </message>
</context>
<context>
    <name>LineDiagnosis</name>
    <message>
        <source>找到控制器。应答在请求后 %1 ms 内到达。</source>
        <translation>Controller found. Its replies came within %1 ms of the request.</translation>
    </message>
    <message>
        <source>找到控制器，软件版本 %1。应答在请求后 %2 ms 内到达。</source>
        <translation>Controller found, software version %1. Its replies came within %2 ms of the request.</translation>
    </message>
    <message>
        <source>没有应答：可能端口选错、电缆未接好、控制器未通电，或 RS-485 转换器需要设置收发方向。请逐项检查。</source>
        <translation>No answer: the port may be the wrong one, the cable not connected or the controller off, or an RS-485 converter may need its direction set. Check each in turn.</translation>
    </message>
    <message>
        <source>收到的是本机发出的请求：发送线和接收线连在了一起（环回插头、接错的电缆或会回送的转换器）。请换用正确的电缆，或将转换器设为不回送。</source>
        <translation>Our own request came back: transmit and receive are joined (a loopback plug, a wrong cable or a converter that echoes). Use the right cable, or set the converter not to echo.</translation>
    </message>
    <message>
        <source>应答的 CRC 只有低字节在前时才正确：这条线路上是一台标准 Modbus 设备，不是本控制器。请检查所选端口和接线。</source>
        <translation>The reply&apos;s CRC holds only with its low byte first: a standard Modbus device is on this line, not this controller. Check the chosen port and the wiring.</translation>
    </message>
    <message>
        <source>收到的数据不成帧（%1 次应答中良好 %2 次、错误 %3 次）：线路上某处的速率或数据格式不对（例如转换器设成了其他波特率），也可能线路干扰严重。请把线路上的设备都设为 9600 波特、8 位数据、无校验、2 位停止位。</source>
        <translation>The bytes that came fit no frame (of %1 replies %2 good, %3 bad): the speed or data format is wrong somewhere on the line (a converter set to another rate, for example), or the line is very noisy. Set everything on the line to 9600 baud, 8 data bits, no parity, 2 stop bits.</translation>
    </message>
    <message>
        <source>线路有干扰：%1 次应答中良好 %2 次、错误 %3 次。请检查电缆及其屏蔽和接地，让电缆远离动力电缆和变频器，能缩短就缩短。</source>
        <translation>The line is noisy: of %1 replies %2 were good and %3 bad. Check the cable, its screen and its earthing, keep it away from power cables and drives, and shorten it if you can.</translation>
    </message>
    <message>
        <source>端口出错：适配器已断开。请重新插好适配器（工具会自动重新连接），或在端口列表中另选端口。</source>
        <translation>The port failed: the adapter went away. Plug it back in (the tool takes it back by itself) or choose another port.</translation>
    </message>
    <message>
        <source>所选端口没有打开：适配器已拔出，或端口被其他程序占用。请插回适配器或关闭那个程序，也可以用“查找控制器”找出控制器所在的端口。</source>
        <translation>The chosen port is not open: the adapter is out, or another program holds the port. Plug the adapter back in or close that program, or use Find the controller to see which port the controller is on.</translation>
    </message>
    <message>
        <source>控制器，%1 ms</source>
        <translation>Controller, %1 ms</translation>
    </message>
    <message>
        <source>控制器，软件版本 %1，%2 ms</source>
        <translation>Controller, software version %1, %2 ms</translation>
    </message>
    <message>
        <source>无应答</source>
        <translation>No answer</translation>
    </message>
    <message>
        <source>回送本机的请求</source>
        <translation>Our own request back</translation>
    </message>
    <message>
        <source>标准 Modbus 设备</source>
        <translation>Standard Modbus device</translation>
    </message>
    <message>
        <source>数据不成帧</source>
        <translation>Bytes fit no frame</translation>
    </message>
    <message>
        <source>线路有干扰（良好 %1 / %2）</source>
        <translation>Noisy line (%1 of %2 good)</translation>
    </message>
    <message>
        <source>端口出错</source>
        <translation>Port failed</translation>
    </message>
    <message>
        <source>无法打开</source>
        <translation>Cannot be opened</translation>
    </message>
    <message>
        <source>诊断已中止：换了端口。需要时请再诊断一次。</source>
        <translation>The diagnosis was given up: another port was chosen. Run it again if you need it.</translation>
    </message>
    <message>
        <source>已中止</source>
        <translation>Given up</translation>
    </message>
</context>
<context>
    <name>DiagnoseWindow</name>
    <message>
        <source>线路诊断</source>
        <translation>Line diagnosis</translation>
    </message>
    <message>
        <source>诊断</source>
        <translation>Diagnose</translation>
    </message>
    <message>
        <source>在所选端口上读取控制器的参数和状态（只读），轮询在此期间暂停</source>
        <translation>Reads the controller&apos;s parameters and status on the chosen port (read-only); polling waits meanwhile</translation>
    </message>
    <message>
        <source>查找控制器</source>
        <translation>Find the controller</translation>
    </message>
    <message>
        <source>依次在端口列表的每个端口上读取（只读），跳过其他程序占用的端口</source>
        <translation>Reads on each port of the port list in turn (read-only), leaving out ports other programs hold</translation>
    </message>
    <message>
        <source>“诊断”检查所选端口上的线路；“查找控制器”在每个端口上查找控制器。只在点击时发送请求。</source>
        <translation>Diagnose checks the line on the chosen port; Find the controller looks for it on every port. Requests go out only when you click.</translation>
    </message>
    <message>
        <source>端口</source>
        <translation>Port</translation>
    </message>
    <message>
        <source>设备</source>
        <translation>Device</translation>
    </message>
    <message>
        <source>应答</source>
        <translation>Answer</translation>
    </message>
    <message>
        <source>本次诊断在线路上的帧：</source>
        <translation>Frames of this run on the line:</translation>
    </message>
    <message>
        <source>所选端口：%1</source>
        <translation>Chosen port: %1</translation>
    </message>
    <message>
        <source>正在诊断 %1…</source>
        <translation>Diagnosing %1…</translation>
    </message>
    <message>
        <source>正在读取…</source>
        <translation>Reading…</translation>
    </message>
    <message>
        <source>正在查找控制器：%1…</source>
        <translation>Looking for the controller: %1…</translation>
    </message>
    <message>
        <source>网络端口：选用后再诊断</source>
        <translation>Network port: choose it, then diagnose</translation>
    </message>
    <message>
        <source>被其他程序占用，未读取</source>
        <translation>Held by another program; left alone</translation>
    </message>
    <message>
        <source>使用此端口</source>
        <translation>Use this port</translation>
    </message>
    <message>
        <source>没有在任何端口上找到控制器。请检查电缆和控制器的电源，再看各端口的应答。</source>
        <translation>The controller was found on no port. Check the cable and the controller&apos;s power, and see what each port answered.</translation>
    </message>
    <message>
        <source>在 %1 个端口上找到控制器。点击“使用此端口”即选用该端口。</source>
        <translation>Controller found on %1 port(s). Click Use this port to choose it.</translation>
    </message>
    <message>
        <source>已选用 %1。</source>
        <translation>%1 is now the chosen port.</translation>
    </message>
</context>
<context>
    <name>CompareWindow</name>
    <message>
        <source>比较参数</source>
        <translation>Compare parameters</translation>
    </message>
    <message>
        <source>控制器（最近读取）</source>
        <translation>Controller (last read)</translation>
    </message>
    <message>
        <source>参数画面（当前）</source>
        <translation>Parameter screen (now)</translation>
    </message>
    <message>
        <source>发现时</source>
        <translation>As found</translation>
    </message>
    <message>
        <source>离开时</source>
        <translation>As left</translation>
    </message>
    <message>
        <source>文件</source>
        <translation>File</translation>
    </message>
    <message>
        <source>选择文件…</source>
        <translation>Choose file…</translation>
    </message>
    <message>
        <source>刷新</source>
        <translation>Refresh</translation>
    </message>
    <message>
        <source>左：</source>
        <translation>Left:</translation>
    </message>
    <message>
        <source>右：</source>
        <translation>Right:</translation>
    </message>
    <message>
        <source>不同的行以粗体和底色标出；未知的值（—）不作比较。修正值只在已读取或已写入时可知。</source>
        <translation>Rows that differ are bold on a coloured ground; unknown values (—) are not compared. Corrections are known only once read or written.</translation>
    </message>
    <message>
        <source>选择配置文件</source>
        <translation>Choose a configuration file</translation>
    </message>
    <message>
        <source>项目</source>
        <translation>Item</translation>
    </message>
    <message>
        <source>文件：未选择</source>
        <translation>File: none chosen</translation>
    </message>
    <message>
        <source>文件：%1</source>
        <translation>File: %1</translation>
    </message>
</context>
<context>
    <name>ServiceRecord</name>
    <message>
        <source>%1 s</source>
        <translation>%1 s</translation>
    </message>
    <message>
        <source>%1 V</source>
        <translation>%1 V</translation>
    </message>
    <message>
        <source>0（单相两线）</source>
        <translation>0 (single phase, 2 wire)</translation>
    </message>
    <message>
        <source>1（三相四线）</source>
        <translation>1 (3 phase, 4 wire)</translation>
    </message>
    <message>
        <source>1（I路为主电源）</source>
        <translation>1 (source I main)</translation>
    </message>
    <message>
        <source>2（II路为主电源）</source>
        <translation>2 (source II main)</translation>
    </message>
    <message>
        <source>3（无主电源）</source>
        <translation>3 (no main source)</translation>
    </message>
</context>
<context>
    <name>ServiceReport</name>
    <message>
        <source>KSW560M 服务报告</source>
        <translation>KSW560M service report</translation>
    </message>
    <message>
        <source>（未填写）</source>
        <translation>(not given)</translation>
    </message>
    <message>
        <source>未读取</source>
        <translation>not read</translation>
    </message>
    <message>
        <source>日期和时间</source>
        <translation>Date and time</translation>
    </message>
    <message>
        <source>现场</source>
        <translation>Site</translation>
    </message>
    <message>
        <source>控制器标签</source>
        <translation>Controller tag</translation>
    </message>
    <message>
        <source>工程师</source>
        <translation>Engineer</translation>
    </message>
    <message>
        <source>端口</source>
        <translation>Port</translation>
    </message>
    <message>
        <source>控制器地址</source>
        <translation>Controller address</translation>
    </message>
    <message>
        <source>软件版本</source>
        <translation>Software version</translation>
    </message>
    <message>
        <source>备注</source>
        <translation>Comment</translation>
    </message>
    <message>
        <source>参数和修正值：发现时与离开时</source>
        <translation>Parameters and corrections: as found and as left</translation>
    </message>
    <message>
        <source>发现时参数：%1</source>
        <translation>Parameters as found: %1</translation>
    </message>
    <message>
        <source>发现时修正值：%1</source>
        <translation>Corrections as found: %1</translation>
    </message>
    <message>
        <source>离开时参数：%1</source>
        <translation>Parameters as left: %1</translation>
    </message>
    <message>
        <source>本次未写入</source>
        <translation>not written in this session</translation>
    </message>
    <message>
        <source>离开时修正值：%1</source>
        <translation>Corrections as left: %1</translation>
    </message>
    <message>
        <source>项目</source>
        <translation>Item</translation>
    </message>
    <message>
        <source>发现时</source>
        <translation>As found</translation>
    </message>
    <message>
        <source>离开时</source>
        <translation>As left</translation>
    </message>
    <message>
        <source>变化</source>
        <translation>Change</translation>
    </message>
    <message>
        <source>≠ 已改变</source>
        <translation>≠ changed</translation>
    </message>
    <message>
        <source>报告时的实时值</source>
        <translation>Live values at the time of the report</translation>
    </message>
    <message>
        <source>本次没有完整的巡检读数。</source>
        <translation>No complete poll reading in this session.</translation>
    </message>
    <message>
        <source>读取时间：%1</source>
        <translation>Read at %1</translation>
    </message>
    <message>
        <source>合闸电压</source>
        <translation>Closing voltage</translation>
    </message>
    <message>
        <source>A相</source>
        <translation>Phase A</translation>
    </message>
    <message>
        <source>B相</source>
        <translation>Phase B</translation>
    </message>
    <message>
        <source>C相</source>
        <translation>Phase C</translation>
    </message>
    <message>
        <source>%1 V</source>
        <translation>%1 V</translation>
    </message>
    <message>
        <source>I路电源</source>
        <translation>Source I</translation>
    </message>
    <message>
        <source>II路电源</source>
        <translation>Source II</translation>
    </message>
    <message>
        <source>欠压</source>
        <translation>under-voltage</translation>
    </message>
    <message>
        <source>正常</source>
        <translation>normal</translation>
    </message>
    <message>
        <source>过压</source>
        <translation>over-voltage</translation>
    </message>
    <message>
        <source>代码 %1</source>
        <translation>code %1</translation>
    </message>
    <message>
        <source>I路开关</source>
        <translation>Switch I</translation>
    </message>
    <message>
        <source>合闸</source>
        <translation>closed</translation>
    </message>
    <message>
        <source>分闸</source>
        <translation>open</translation>
    </message>
    <message>
        <source>II路开关</source>
        <translation>Switch II</translation>
    </message>
    <message>
        <source>运行方式</source>
        <translation>Mode</translation>
    </message>
    <message>
        <source>自动</source>
        <translation>automatic</translation>
    </message>
    <message>
        <source>手动</source>
        <translation>manual</translation>
    </message>
    <message>
        <source>主电源优先</source>
        <translation>Main source priority</translation>
    </message>
    <message>
        <source>发电机</source>
        <translation>Generator</translation>
    </message>
    <message>
        <source>启动</source>
        <translation>started</translation>
    </message>
    <message>
        <source>停止</source>
        <translation>stopped</translation>
    </message>
    <message>
        <source>I路电压正常延时</source>
        <translation>Source I normal delay (running)</translation>
    </message>
    <message>
        <source>%1 s</source>
        <translation>%1 s</translation>
    </message>
    <message>
        <source>II路电压正常延时</source>
        <translation>Source II normal delay (running)</translation>
    </message>
    <message>
        <source>发电机组开机延时</source>
        <translation>Generator start delay (running)</translation>
    </message>
    <message>
        <source>转换时序</source>
        <translation>Transfer timeline</translation>
    </message>
    <message>
        <source>各步骤的时间是巡检（约每 1 至 2 秒一次）第一次看到状态变化的时刻，所以间隔的误差约为 ±2 秒。</source>
        <translation>Each time is that of the first poll (about every 1 to 2 seconds) that saw the change, so the intervals are good to about ±2 s.</translation>
    </message>
    <message>
        <source>本次没有 I路电源异常，没有转换。</source>
        <translation>Source I did not fail in this session: no transfer.</translation>
    </message>
    <message>
        <source>转换 %1</source>
        <translation>Transfer %1</translation>
    </message>
    <message>
        <source>步骤</source>
        <translation>Step</translation>
    </message>
    <message>
        <source>时间</source>
        <translation>Time</translation>
    </message>
    <message>
        <source>间隔</source>
        <translation>Interval</translation>
    </message>
    <message>
        <source>控制器设定</source>
        <translation>Set in the controller</translation>
    </message>
    <message>
        <source>%1 后 %2 s</source>
        <translation>%2 s after %1</translation>
    </message>
    <message>
        <source>I路异常延时 %1 s（不少于）</source>
        <translation>1# abnormal delay %1 s (at least)</translation>
    </message>
    <message>
        <source>I路异常延时未读取</source>
        <translation>1# abnormal delay not read</translation>
    </message>
    <message>
        <source>停机延时 %1 s</source>
        <translation>generator stop delay %1 s</translation>
    </message>
    <message>
        <source>停机延时未读取</source>
        <translation>generator stop delay not read</translation>
    </message>
    <message>
        <source>未看到</source>
        <translation>not seen</translation>
    </message>
    <message>
        <source>本次的事件</source>
        <translation>Events of the session</translation>
    </message>
    <message>
        <source>事件</source>
        <translation>Event</translation>
    </message>
    <message>
        <source>电压趋势</source>
        <translation>Voltage trend</translation>
    </message>
    <message>
        <source>本次没有电压读数。</source>
        <translation>No voltage readings in this session.</translation>
    </message>
</context>
<context>
    <name>ServiceReportWindow</name>
    <message>
        <source>服务报告</source>
        <translation>Service report</translation>
    </message>
    <message>
        <source>保存 PDF…</source>
        <translation>Save PDF…</translation>
    </message>
    <message>
        <source>现场：</source>
        <translation>Site:</translation>
    </message>
    <message>
        <source>控制器标签：</source>
        <translation>Controller tag:</translation>
    </message>
    <message>
        <source>工程师：</source>
        <translation>Engineer:</translation>
    </message>
    <message>
        <source>备注：</source>
        <translation>Comment:</translation>
    </message>
    <message>
        <source>保存服务报告</source>
        <translation>Save service report</translation>
    </message>
    <message>
        <source>PDF 文件 (*.pdf)</source>
        <translation>PDF files (*.pdf)</translation>
    </message>
    <message>
        <source>服务报告没有保存。</source>
        <translation>The service report was not saved.</translation>
    </message>
    <message>
        <source>服务报告没有保存：
%1

原因：%2

填写的内容仍在窗口中，可以换一个位置再保存。</source>
        <translation>The service report was not saved:
%1

Reason: %2

Everything you entered is still in the window; save it to another place.</translation>
    </message>
    <message>
        <source>服务报告已保存：%1</source>
        <translation>Service report saved: %1</translation>
    </message>
</context>
<context>
    <name>TransferTimeline</name>
    <message>
        <source>I路电源异常</source>
        <translation>Source I fails</translation>
    </message>
    <message>
        <source>发电机启动</source>
        <translation>Generator started</translation>
    </message>
    <message>
        <source>II路开关合闸</source>
        <translation>Switch II closes</translation>
    </message>
    <message>
        <source>I路电源恢复正常</source>
        <translation>Source I back</translation>
    </message>
    <message>
        <source>I路开关重新合闸</source>
        <translation>Switch I closes again</translation>
    </message>
    <message>
        <source>发电机停止</source>
        <translation>Generator stopped</translation>
    </message>
</context>
<context>
    <name>AboutWindow</name>
    <message>
        <source>关于</source>
        <translation>About</translation>
    </message>
    <message>
        <source>KSW560M 服务工具</source>
        <translation>KSW560M service tool</translation>
    </message>
    <message>
        <source>版本 %1，构建 %2，Qt %3</source>
        <translation>Version %1, build %2, Qt %3</translation>
    </message>
    <message>
        <source>本软件以 MIT 许可证发布。</source>
        <translation>This software is released under the MIT licence.</translation>
    </message>
    <message>
        <source>内置的中文字体 KSW560M CJK SC 是 Noto Sans CJK SC 的子集，以 SIL 开放字体许可证 1.1 发布。</source>
        <translation>The built-in Chinese font KSW560M CJK SC is a subset of Noto Sans CJK SC, released under the SIL Open Font License 1.1.</translation>
    </message>
</context>
<context>
    <name>SessionFolderWindow</name>
    <message>
        <source>会话文件夹</source>
        <translation>Session folder</translation>
    </message>
    <message>
        <source>复制(&amp;C)</source>
        <translation>&amp;Copy</translation>
    </message>
    <message>
        <source>会话文件夹：</source>
        <translation>Session folder:</translation>
    </message>
    <message>
        <source>路径已复制到剪贴板。</source>
        <translation>The path has been copied to the clipboard.</translation>
    </message>
    <message>
        <source>也已请文件管理器打开此文件夹。</source>
        <translation>The file manager was asked to open the folder as well.</translation>
    </message>
    <message>
        <source>没有能打开此文件夹的文件管理器。</source>
        <translation>No file manager could be started to open the folder.</translation>
    </message>
</context>
<context>
    <name>UserGuideWindow</name>
    <message>
        <source>用户指南</source>
        <translation>User guide</translation>
    </message>
    <message>
        <source>没有找到用户指南。安装后它在 %1。</source>
        <translation>The user guide was not found. Once installed, it is at %1.</translation>
    </message>
    <message>
        <source>用户指南：%1</source>
        <translation>User guide: %1</translation>
    </message>
</context>
<context>
    <name>FileError</name>
    <message>
        <source>文件无法打开：文件夹不存在，或没有写入权限。</source>
        <translation>The file cannot be opened: the folder does not exist, or there is no permission to write.</translation>
    </message>
    <message>
        <source>没有写入权限。</source>
        <translation>No permission to write.</translation>
    </message>
    <message>
        <source>原有的文件无法替换：它可能被其他程序打开，或没有权限。</source>
        <translation>The existing file cannot be replaced: another program may have it open, or there is no permission.</translation>
    </message>
    <message>
        <source>文件无法读取。</source>
        <translation>The file cannot be read.</translation>
    </message>
    <message>
        <source>文件无法写入。</source>
        <translation>The file cannot be written.</translation>
    </message>
    <message>
        <source>磁盘已满，或文件不能再变大。</source>
        <translation>The disk is full, or the file may grow no further.</translation>
    </message>
    <message>
        <source>文件已被删除。</source>
        <translation>The file was removed.</translation>
    </message>
    <message>
        <source>这个名字是一个符号链接。</source>
        <translation>That name is a symbolic link.</translation>
    </message>
    <message>
        <source>这个名字不是一个普通文件。</source>
        <translation>That name is not a plain file.</translation>
    </message>
</context>
<context>
    <name>CliText</name>
    <message>
        <source>Ⅰ路正常</source>
        <translation>source I normal</translation>
    </message>
    <message>
        <source>Ⅰ路过压</source>
        <translation>source I over-voltage</translation>
    </message>
    <message>
        <source>Ⅰ路欠压</source>
        <translation>source I under-voltage</translation>
    </message>
    <message>
        <source>Ⅱ路正常</source>
        <translation>source II normal</translation>
    </message>
    <message>
        <source>Ⅱ路过压</source>
        <translation>source II over-voltage</translation>
    </message>
    <message>
        <source>Ⅱ路欠压</source>
        <translation>source II under-voltage</translation>
    </message>
    <message>
        <source>Ⅰ路开关合闸</source>
        <translation>switch I closed</translation>
    </message>
    <message>
        <source>Ⅱ路开关合闸</source>
        <translation>switch II closed</translation>
    </message>
    <message>
        <source>自动</source>
        <translation>automatic</translation>
    </message>
    <message>
        <source>手动</source>
        <translation>manual</translation>
    </message>
    <message>
        <source>Ⅰ路主用</source>
        <translation>source I main</translation>
    </message>
    <message>
        <source>Ⅱ路主用</source>
        <translation>source II main</translation>
    </message>
    <message>
        <source>发电机启动</source>
        <translation>generator start</translation>
    </message>
    <message>
        <source>Ⅰ路异常延时</source>
        <translation>Source I abnormal delay</translation>
    </message>
    <message>
        <source>Ⅱ路异常延时</source>
        <translation>Source II abnormal delay</translation>
    </message>
    <message>
        <source>停机延时</source>
        <translation>Generator stop delay</translation>
    </message>
    <message>
        <source>过压值</source>
        <translation>Over-voltage limit</translation>
    </message>
    <message>
        <source>欠压值</source>
        <translation>Under-voltage limit</translation>
    </message>
    <message>
        <source>交流制式</source>
        <translation>AC system</translation>
    </message>
    <message>
        <source>优先级</source>
        <translation>Priority</translation>
    </message>
    <message>
        <source>是</source>
        <translation>yes</translation>
    </message>
    <message>
        <source>否</source>
        <translation>no</translation>
    </message>
    <message>
        <source>Ⅰ路电压 A/B/C：%1 / %2 / %3 V</source>
        <translation>Source I voltage A/B/C: %1 / %2 / %3 V</translation>
    </message>
    <message>
        <source>Ⅱ路电压 A/B/C：%1 / %2 / %3 V</source>
        <translation>Source II voltage A/B/C: %1 / %2 / %3 V</translation>
    </message>
    <message>
        <source>合闸电压 Ⅰ/Ⅱ：%1 / %2 V</source>
        <translation>Closing voltage I/II: %1 / %2 V</translation>
    </message>
    <message>
        <source>Ⅰ路正常延时：%1 s</source>
        <translation>Source I normal delay: %1 s</translation>
    </message>
    <message>
        <source>Ⅱ路正常延时：%1 s</source>
        <translation>Source II normal delay: %1 s</translation>
    </message>
    <message>
        <source>启动延时：%1 s</source>
        <translation>Generator start delay: %1 s</translation>
    </message>
    <message>
        <source>%1：%2</source>
        <translation>%1: %2</translation>
    </message>
    <message>
        <source>软件版本：%1</source>
        <translation>Software version: %1</translation>
    </message>
    <message>
        <source>%1  Ⅰ %2/%3/%4 V  Ⅱ %5/%6/%7 V  合闸 %8/%9 V  延时 %10/%11/%12 s  %13  版本 %14</source>
        <translation>%1  I %2/%3/%4 V  II %5/%6/%7 V  closing %8/%9 V  delays %10/%11/%12 s  %13  version %14</translation>
    </message>
    <message>
        <source>无法读取</source>
        <translation>not readable</translation>
    </message>
    <message>
        <source>%1 s</source>
        <translation>%1 s</translation>
    </message>
    <message>
        <source>%1 V</source>
        <translation>%1 V</translation>
    </message>
    <message>
        <source>未知（%1）</source>
        <translation>unknown (%1)</translation>
    </message>
    <message>
        <source>校正值：%1</source>
        <translation>Corrections: %1</translation>
    </message>
    <message>
        <source>校正值：未读到</source>
        <translation>Corrections: not read</translation>
    </message>
</context>
<context>
    <name>CliPorts</name>
    <message>
        <source>最多可以给出 %1 个 --port</source>
        <translation>At most %1 --port may be given</translation>
    </message>
    <message>
        <source>--port 的值为空</source>
        <translation>--port is empty</translation>
    </message>
    <message>
        <source>不是网络端口：%1（应为 tcp://主机:端口 或 rfc2217://主机:端口）</source>
        <translation>Not a network port: %1 (tcp://HOST:PORT or rfc2217://HOST:PORT)</translation>
    </message>
    <message>
        <source>没有这个 COM 号：%1（COM1 到 COM%2）</source>
        <translation>No such COM number: %1 (COM1 to COM%2)</translation>
    </message>
    <message>
        <source>没有设备</source>
        <translation>no device</translation>
    </message>
    <message>
        <source>被其他程序占用（%1）</source>
        <translation>held by another program (%1)</translation>
    </message>
    <message>
        <source>无法打开</source>
        <translation>does not open</translation>
    </message>
</context>
<context>
    <name>Cli</name>
    <message>
        <source>%1：端口出错或已断开</source>
        <translation>%1: the port failed or went away</translation>
    </message>
    <message>
        <source>%1：控制器在应答窗口内没有应答</source>
        <translation>%1: the controller did not answer within its reply windows</translation>
    </message>
    <message>
        <source>%1：线路上收到的不是控制器的应答（“ksw560m-cli diagnose”可说明原因）</source>
        <translation>%1: what came on the line was not the controller&apos;s answer (&quot;ksw560m-cli diagnose&quot; tells why)</translation>
    </message>
    <message>
        <source>%1：未完成</source>
        <translation>%1: not done</translation>
    </message>
    <message>
        <source>无法打开所给的端口（不存在，或被其他程序占用）</source>
        <translation>The port given does not open (it is missing, or another program holds it)</translation>
    </message>
    <message>
        <source>没有可以打开的串口</source>
        <translation>No serial port opens</translation>
    </message>
    <message>
        <source>网络端口（未试连接）</source>
        <translation>network port (not tried)</translation>
    </message>
    <message>
        <source>可以打开</source>
        <translation>opens</translation>
    </message>
    <message>
        <source>系统没有列出串口</source>
        <translation>The system lists no serial ports</translation>
    </message>
    <message>
        <source>已中断</source>
        <translation>Interrupted</translation>
    </message>
    <message>
        <source>控制器送来的数值超出了工具能处理的范围</source>
        <translation>The controller sent a value beyond what the tool handles</translation>
    </message>
    <message>
        <source>读取</source>
        <translation>Read</translation>
    </message>
    <message>
        <source>读取参数</source>
        <translation>Parameter read</translation>
    </message>
    <message>
        <source>控制器送来的电压限值超出了工具能处理的范围</source>
        <translation>The controller sent a voltage limit beyond what the tool handles</translation>
    </message>
    <message>
        <source>校正值没有读到：文件中的校正值为 0</source>
        <translation>The corrections were not read: the file holds 0 for them</translation>
    </message>
    <message>
        <source>无法写入文件 %1</source>
        <translation>Cannot write the file %1</translation>
    </message>
    <message>
        <source>已保存到 %1</source>
        <translation>Saved to %1</translation>
    </message>
    <message>
        <source>无法读取文件 %1</source>
        <translation>Cannot read the file %1</translation>
    </message>
    <message>
        <source>%1 不是配置文件</source>
        <translation>%1 is not a configuration file</translation>
    </message>
    <message>
        <source>%1 中有超出范围的数值</source>
        <translation>%1 holds a value out of range</translation>
    </message>
    <message>
        <source>%1 的第 %2 个数值 %3 不在 %4 到 %5 之间：未写入</source>
        <translation>Value %2 of %1, %3, is not within %4 to %5: nothing written</translation>
    </message>
    <message>
        <source>%1：控制器 %2，文件 %3</source>
        <translation>%1: controller %2, file %3</translation>
    </message>
    <message>
        <source>控制器已保存文件中的值，不需要写入</source>
        <translation>The controller already holds the file&apos;s values: nothing to write</translation>
    </message>
    <message>
        <source>把文件中的参数写入控制器？输入 y 并回车确认：</source>
        <translation>Write the file&apos;s parameters into the controller? Type y and Enter to confirm: </translation>
    </message>
    <message>
        <source>没有确认：未写入</source>
        <translation>Not confirmed: nothing written</translation>
    </message>
    <message>
        <source>已中断：7 个参数中已写入 %1 个</source>
        <translation>Interrupted: %1 of the 7 parameters written</translation>
    </message>
    <message>
        <source>写入%1（寄存器 %2）</source>
        <translation>Write of %1 (register %2)</translation>
    </message>
    <message>
        <source>已写入%1</source>
        <translation>Written: %1</translation>
    </message>
    <message>
        <source>读回：控制器保存了文件中的值</source>
        <translation>Read back: the controller holds the file&apos;s values</translation>
    </message>
    <message>
        <source>读回：控制器的值与文件不同</source>
        <translation>Read back: the controller&apos;s values differ from the file</translation>
    </message>
    <message>
        <source>控制器回送了命令（线圈 %1）</source>
        <translation>The controller echoed the command (coil %1)</translation>
    </message>
    <message>
        <source>控制器没有正确回送命令（线圈 %1）</source>
        <translation>The controller did not echo the command (coil %1)</translation>
    </message>
    <message>
        <source>命令</source>
        <translation>Command</translation>
    </message>
    <message>
        <source>第 %1 次轮询看到了变化</source>
        <translation>Poll %1 saw the change</translation>
    </message>
    <message>
        <source>之后 %1 次轮询都没有看到变化（自动方式下控制器自行决定开关位置）</source>
        <translation>The next %1 polls did not see the change (in automatic mode the controller decides where the switch goes)</translation>
    </message>
    <message>
        <source>无法从文件描述符 %1 读取访问码</source>
        <translation>Cannot read the access code from file descriptor %1</translation>
    </message>
    <message>
        <source>无法读取访问码文件 %1</source>
        <translation>Cannot read the access code file %1</translation>
    </message>
    <message>
        <source>写入校正值需要访问码：用 --code-file、--code-fd 或环境变量 %1 给出</source>
        <translation>Writing corrections needs the access code: give it with --code-file, --code-fd or the environment variable %1</translation>
    </message>
    <message>
        <source>--write 的 “%1” 不可用：应为 1A、1B、1C、2A、2B 或 2C，等号后为 0 到 999</source>
        <translation>&quot;%1&quot; of --write cannot be used: 1A, 1B, 1C, 2A, 2B or 2C, then = and 0 to 999</translation>
    </message>
    <message>
        <source>访问码不对：未写入任何值</source>
        <translation>Wrong access code: nothing written</translation>
    </message>
    <message>
        <source>写入校正值 %1（寄存器 %2）</source>
        <translation>Write of correction %1 (register %2)</translation>
    </message>
    <message>
        <source>已写入校正值 %1 = %2</source>
        <translation>Written: correction %1 = %2</translation>
    </message>
    <message>
        <source>读取校正值</source>
        <translation>Correction read</translation>
    </message>
    <message>
        <source>校正值：%1</source>
        <translation>Corrections: %1</translation>
    </message>
    <message>
        <source>读回：控制器的校正值与写入的不同</source>
        <translation>Read back: the controller&apos;s corrections differ from those written</translation>
    </message>
    <message>
        <source>控制器送来的校正值超出了工具能处理的范围</source>
        <translation>The controller sent a correction beyond what the tool handles</translation>
    </message>
    <message>
        <source>端口 %1（%2）：</source>
        <translation>Port %1 (%2):</translation>
    </message>
    <message>
        <source>控制器在 %1（%2）</source>
        <translation>The controller is on %1 (%2)</translation>
    </message>
    <message>
        <source>没有可以打开的端口</source>
        <translation>No port opens</translation>
    </message>
    <message>
        <source>没有找到控制器</source>
        <translation>No controller found</translation>
    </message>
    <message>
        <source>端口出错或已断开</source>
        <translation>The port failed or went away</translation>
    </message>
    <message>
        <source>用法：ksw560m-cli [--port 端口]... 命令 [选项]

命令：
  ports                      列出串口：设备、USB 厂商/产品/序列号，能否打开
  read [--watch 秒] [--count 次]  读取实时数值（一次，或每次轮询一行）
  params [--save 文件.Qcf]    读取七个参数（及校正值）
  write-params 文件.Qcf [--yes]  显示差异，确认后写入，再读回核对
  switch 1|2|auto|manual     发出开关或方式命令，查看回送和之后的轮询
  corrections [--write 1A=230,...]  读取（或写入）校正值；写入需要访问码
  diagnose                   诊断线路，给出原因和处理办法
  find                       在每个端口上查找控制器
  monitor [--seconds 秒]     显示线路上的每一帧

端口：COM3、/dev/ttyUSB0、tcp://主机:端口 或 rfc2217://主机:端口；可给出多个。
不给出时使用系统的 COM 列表中第一个能打开的端口。
--json 每行一个 JSON 对象，--csv 逗号分隔，键为固定的英文。
访问码：--code-file 文件（- 为标准输入）、--code-fd 描述符，或环境变量 KSW560M_ACCESS_CODE；
--code 码 也可以，但其他用户能在进程列表中看到它。

退出码：0 完成，1 控制器拒绝或核对不符，2 用法错误，3 没有端口，4 没有应答，5 线路乱码，
130 被 Ctrl-C 中断。</source>
        <translation>Usage: ksw560m-cli [--port PORT]... COMMAND [OPTIONS]

Commands:
  ports                      the serial ports: device, USB maker/product/serial, whether each opens
  read [--watch SECONDS] [--count N]  the live values (once, or a row per poll)
  params [--save FILE.Qcf]   the seven parameters (and the corrections)
  write-params FILE.Qcf [--yes]  shows the differences, writes after a y, reads back
  switch 1|2|auto|manual     the switch or mode command: its echo and the polls after it
  corrections [--write 1A=230,...]  reads (or writes) the corrections; a write needs the access code
  diagnose                   diagnoses the line: the cause and what to do
  find                       looks for the controller on every port
  monitor [--seconds N]      every frame on the line

PORT: COM3, /dev/ttyUSB0, tcp://HOST:PORT or rfc2217://HOST:PORT; may be given more than once.
Without it, the first port of the system&apos;s COM list that opens.
--json: one JSON object a line; --csv: comma-separated; the keys are fixed English words.
Access code: --code-file FILE (- for standard input), --code-fd FD, or the environment variable
KSW560M_ACCESS_CODE; --code CODE works too, but other users can see it in the process list.

Exit codes: 0 done, 1 the controller refused or a check failed, 2 usage, 3 no port, 4 no reply,
5 line garbled, 130 interrupted by Ctrl-C.</translation>
    </message>
    <message>
        <source>缺少命令</source>
        <translation>No command given</translation>
    </message>
    <message>
        <source>没有这个命令：%1</source>
        <translation>No such command: %1</translation>
    </message>
    <message>
        <source>--json 和 --csv 只能选一个</source>
        <translation>--json and --csv: one or the other</translation>
    </message>
    <message>
        <source>--%1 不能用于 %2</source>
        <translation>--%1 does not go with %2</translation>
    </message>
    <message>
        <source>--watch 需要一个正整数（秒）</source>
        <translation>--watch needs a whole number of seconds above 0</translation>
    </message>
    <message>
        <source>--count 需要一个正整数</source>
        <translation>--count needs a whole number above 0</translation>
    </message>
    <message>
        <source>--seconds 需要一个正整数</source>
        <translation>--seconds needs a whole number above 0</translation>
    </message>
    <message>
        <source>--code-fd 需要一个文件描述符</source>
        <translation>--code-fd needs a file descriptor</translation>
    </message>
    <message>
        <source>--code、--code-file 和 --code-fd 只能选一个</source>
        <translation>--code, --code-file and --code-fd: only one of them</translation>
    </message>
    <message>
        <source>%1 需要一个参数</source>
        <translation>%1 needs one argument</translation>
    </message>
    <message>
        <source>%1 不带参数</source>
        <translation>%1 takes no argument</translation>
    </message>
    <message>
        <source>switch 的参数为 1、2、auto 或 manual</source>
        <translation>switch takes 1, 2, auto or manual</translation>
    </message>
    <message>
        <source>“ksw560m-cli --help” 列出命令和选项</source>
        <translation>&quot;ksw560m-cli --help&quot; lists the commands and options</translation>
    </message>
    <message>
        <source>提示：--code 给出的访问码在命令行上，其他用户可以看到；请改用 --code-file、--code-fd 或环境变量 KSW560M_ACCESS_CODE</source>
        <translation>Note: an access code given with --code is on the command line, where other users can see it; use --code-file, --code-fd or the environment variable KSW560M_ACCESS_CODE instead</translation>
    </message>
</context>
</TS>
