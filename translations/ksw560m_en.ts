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
        <source>警告!       <byte value="xd" />控制器没反应或数据传输错误!</source>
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
</context>
<context>
    <name>ParameterExchange</name>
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
    <name>TestScreen</name>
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
        <source>工具</source>
        <translation>Tools(&amp;O)</translation>
    </message>
    <message>
        <source>网络端口…</source>
        <translation>Network port…</translation>
    </message>
</context>
</TS>