// The chart samples of the toolbar's "图表" menu. Each is a whole fenced block of four backticks with the chart's
// language, closed, so that text after it stays outside the chart.

const FENCE = '````'
const pad28 = ' '.repeat(28)
const pad32 = ' '.repeat(32)

function fenced(language, body) {
  return `${FENCE}${language}\n${body}\n${FENCE}`
}

function indented(lines, pad = pad28) {
  return lines.map((line) => pad + line).join('\n')
}

const echartsDays = Array.from({ length: 31 }, (_, i) => `${String(i + 1).padStart(2, '0')}日`)
const series = [
  ['帖子', '#d23f31', [40, 52, 61, 48, 70, 66, 58, 73, 81, 77, 69, 88, 92, 85, 79, 90, 97, 101, 94, 88, 99, 104, 110, 98, 107, 112, 118, 109, 121, 125, 119]],
  ['用户', '#f1e05a', [12, 15, 14, 18, 21, 19, 17, 23, 25, 22, 20, 27, 29, 26, 24, 28, 31, 33, 30, 27, 32, 35, 37, 33, 36, 38, 41, 37, 42, 44, 40]],
  ['回帖', '#4285f4', [95, 110, 123, 104, 140, 131, 118, 150, 162, 155, 139, 171, 180, 168, 157, 176, 189, 195, 183, 172, 191, 203, 214, 196, 208, 219, 230, 212, 236, 241, 229]],
]

const echartsSample =
  JSON.stringify(
    {
      title: { text: '最近 30 天' },
      tooltip: { trigger: 'axis', axisPointer: { lineStyle: { width: 0 } } },
      legend: { data: series.map(([name]) => name) },
      xAxis: [{ type: 'category', boundaryGap: false, data: echartsDays }],
      yAxis: [{ type: 'value' }],
      series: series.map(([name, color, data]) => ({
        name,
        type: 'line',
        smooth: true,
        areaStyle: {},
        itemStyle: { color },
        data,
      })),
    },
    null,
    2,
  ) + '\n'

const mindmapSample = [
  '- 教程',
  '  - 语法指导',
  '    - 普通内容',
  '    - 提及用户',
  '    - 表情符号 Emoji',
  '      - 一些表情例子',
  '        - 大标题 - Heading 3',
  '    - 图片',
  '  - 快捷键',
  '  - 图表',
].join('\n')

const abcSample = [
  'X: 24',
  'T: Clouds Thicken',
  'C: Paddy O\'Brien',
  'S: Larkspur sample',
  'M: 6/8',
  'L: 1/8',
  'Q: 3/8=116',
  'R: Jig',
  'K: Em',
  '|:"Em"EEE E2G|"C7"_B2A G2F|"Em"EEE E2G|"D"FED D2F:|',
  '|:"Em"e2e gfe|"G"d2B GAB|"Em"e2e gfe|"D"dBA "Em"BEE:|',
  '|"Em"G2B e2d|"D"d2A F2D|"Em"G2B e2d|"D"dBA "Em"E3|',
].join('\n') + '\n'

const flowChartSample = indented([
  'flowchart TD',
  '    A[开始] --> B{是否登录}',
  '    B -->|是| C[进入首页]',
  '    B -->|否| D[打开登录页]',
  '    D --> E[输入账号密码]',
  '    E --> F[完成]',
])

const graphSample = [
  pad28 + 'graph LR;',
  pad28 + '    根节点-->中心节点',
  pad32 + '中心节点-->分支一',
  pad32 + '中心节点-->分支二',
  pad32 + '中心节点-->分支三',
  pad32 + '中心节点-->分支四',
].join('\n')

const sequenceSample = indented([
  'sequenceDiagram',
  '    张三->>李四: 你好，李四！',
  '    李四-->>张三: 你好，张三！',
  '    张三-)李四: 回头见！',
])

const ganttSample = indented([
  'gantt',
  '    title 项目计划',
  '    dateFormat  YYYY-MM-DD',
  '    section 开发',
  '    需求分析      :a1, 2024-01-01, 7d',
  '    编码实现      :after a1, 14d',
])

const classSample = [
  '---',
  'title: 动物示例',
  '---',
  'classDiagram',
  '    note "从动物到鸭子"',
  '    Animal <|-- Duck',
  '    note for Duck "会游泳\\n会嘎嘎叫"',
  '    Animal <|-- Fish',
  '    Animal <|-- Zebra',
  '    Animal : +int age',
  '    Animal : +String gender',
  '    Animal: +isMammal()',
  '    Animal: +mate()',
  '    class Duck{',
  '        +String beakColor',
  '        +swim()',
  '        +quack()',
  '    }',
  '    class Fish{',
  '        -int sizeInFeet',
  '        -canEat()',
  '    }',
  '    class Zebra{',
  '        +bool is_wild',
  '        +run()',
  '    }',
  pad28,
].join('\n')

const stateSample = [
  '---',
  'title: 简单示例',
  '---',
  'stateDiagram-v2',
  '    [*] --> 静止',
  '    静止 --> [*]',
  '    静止 --> 移动',
  '    移动 --> 静止',
  '    移动 --> 碰撞',
  '    碰撞 --> [*]',
].join('\n')

const pieSample = ['pie title 宠物统计', '    "狗" : 386', '    "猫" : 85', '    "兔子" : 15'].join('\n')

const relationshipSample = [
  'erDiagram',
  '    CUSTOMER ||--o{ ORDER : places',
  '    ORDER ||--|{ LINE-ITEM : contains',
  '    CUSTOMER {',
  '        string name',
  '        string address',
  '    }',
  '    ORDER {',
  '        int orderNumber',
  '        string deliveryAddress',
  '    }',
  '    LINE-ITEM {',
  '        string productCode',
  '        int quantity',
  '    }',
].join('\n')

const journeySample = [
  'journey',
  '    title 一天的工作内容',
  '    section 上班',
  '      泡杯咖啡: 5: 我',
  '      上楼: 3: 我',
  '      工作: 1: 我, 同事',
  '    section 下班',
  '      下楼: 5: 我',
  '      坐下休息: 5: 我',
].join('\n')

/** name, label, fence language and the inserted text of each chart sample, in menu order. */
export const CHART_SAMPLES = Object.freeze([
  { name: 'echarts', label: 'echarts 图表', text: fenced('echarts', echartsSample) },
  { name: 'mindmap', label: 'mindmap 脑图', text: fenced('mindmap', mindmapSample) },
  { name: 'abc', label: 'abc 五线谱', text: fenced('abc', abcSample) },
  { name: 'flowChart', label: 'flowChart 流程图', text: fenced('mermaid', flowChartSample) },
  { name: 'graph', label: 'graph 流程图', text: fenced('mermaid', graphSample) },
  { name: 'sequence', label: 'sequence 时序图', text: fenced('mermaid', sequenceSample) },
  { name: 'gantt', label: 'gantt 甘特图', text: fenced('mermaid', ganttSample) },
  { name: 'class', label: 'class 类图', text: fenced('mermaid', classSample) },
  { name: 'state', label: 'state 状态图', text: fenced('mermaid', stateSample) },
  { name: 'pie', label: 'pie 饼图', text: fenced('mermaid', pieSample) },
  { name: 'relationship', label: 'relationship 关系图', text: fenced('mermaid', relationshipSample) },
  { name: 'journey', label: 'journey 旅程图', text: fenced('mermaid', journeySample) },
])
