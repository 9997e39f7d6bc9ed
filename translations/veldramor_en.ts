<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en">
<context>
    <name>Dialogs</name>
    <message>
        <source>警告</source>
        <translation>Warning</translation>
    </message>
    <message>
        <source>情報</source>
        <translation>Information</translation>
    </message>
    <message>
        <source>エラー</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>フォント</source>
        <translation>Font</translation>
    </message>
    <message>
        <source>色の設定</source>
        <translation>Colour</translation>
    </message>
    <message>
        <source>キャンセル</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>色:</source>
        <translation>Colour:</translation>
    </message>
</context>
<context>
    <name>ExportFile</name>
    <message>
        <source>ファイルの保存が失敗しました。 (%1: %2)</source>
        <translation>Saving the file failed. (%1: %2)</translation>
    </message>
    <message>
        <source>CSV形式で保存</source>
        <translation>Save as CSV</translation>
    </message>
    <message>
        <source>CSV ファイル (*.csv)|*.csv</source>
        <translation>CSV files (*.csv)|*.csv</translation>
    </message>
    <message>
        <source>PNG 画像 (*.png)|*.png|SVG 画像 (*.svg)|*.svg</source>
        <translation>PNG images (*.png)|*.png|SVG images (*.svg)|*.svg</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>表示中のパラメータは未保存です。<byte value="xd"/>
保存しますか？</source>
        <translation>The parameters shown have not been saved.<byte value="xd"/>
Save them?</translation>
    </message>
    <message>
        <source>戦闘パラメータを保存しました。</source>
        <translation>The battle parameters have been saved.</translation>
    </message>
    <message>
        <source>戦闘パラメータの保存が失敗しました。</source>
        <translation>The battle parameters could not be saved.</translation>
    </message>
    <message>
        <source>戦闘パラメータ読み出しが失敗しました。</source>
        <translation>The battle parameters could not be read.</translation>
    </message>
    <message>
        <source>戦士を選択して下さい。</source>
        <translation>Please select warriors.</translation>
    </message>
    <message>
        <source>戦闘パラメータ (*.wrp)|*.wrp</source>
        <translation>Battle parameters (*.wrp)|*.wrp</translation>
    </message>
    <message>
        <source>検索</source>
        <translation>Find</translation>
    </message>
    <message>
        <source>検索キーを入力して下さい。</source>
        <translation>Enter the text to find.</translation>
    </message>
</context>
<context>
    <name>SettingsErrors</name>
    <message>
        <source>%1 に書き込めません</source>
        <translation>Cannot write to %1.</translation>
    </message>
</context>
<context>
    <name>StartupFile</name>
    <message>
        <source>開くファイルは1つだけ指定して下さい。</source>
        <translation>Please name only one file to open.</translation>
    </message>
    <message>
        <source>%1 というオプションはありません。</source>
        <translation>There is no option %1.</translation>
    </message>
    <message>
        <source>%1 が見つかりません。</source>
        <translation>%1 was not found.</translation>
    </message>
    <message>
        <source>%1 を読み込めません。</source>
        <translation>%1 cannot be read.</translation>
    </message>
</context>
<context>
    <name>TableCaptions</name>
    <message>
        <source>ハンドル</source>
        <translation>Handle</translation>
    </message>
    <message>
        <source>発言数</source>
        <translation>Posts</translation>
    </message>
    <message>
        <source>発言量</source>
        <translation>Post volume</translation>
    </message>
    <message>
        <source>ルート発言数</source>
        <translation>Root posts</translation>
    </message>
    <message>
        <source>ルート発言量</source>
        <translation>Root post volume</translation>
    </message>
    <message>
        <source>被コメント数</source>
        <translation>Comments drawn</translation>
    </message>
    <message>
        <source>被コメント量</source>
        <translation>Comment volume drawn</translation>
    </message>
    <message>
        <source>コメント先数</source>
        <translation>Comment targets</translation>
    </message>
    <message>
        <source>生命力</source>
        <translation>Vitality</translation>
    </message>
    <message>
        <source>武装</source>
        <translation>Armament</translation>
    </message>
    <message>
        <source>破壊力</source>
        <translation>Destructive power</translation>
    </message>
    <message>
        <source>報復攻撃力</source>
        <translation>Retaliation</translation>
    </message>
    <message>
        <source>迎撃能力</source>
        <translation>Retaliation</translation>
    </message>
    <message>
        <source>防御性能</source>
        <translation>Defence</translation>
    </message>
    <message>
        <source>判定</source>
        <translation>Result</translation>
    </message>
    <message>
        <source>活動時間</source>
        <translation>Active time</translation>
    </message>
    <message>
        <source>係数１</source>
        <translation>Coefficient 1</translation>
    </message>
    <message>
        <source>係数２</source>
        <translation>Coefficient 2</translation>
    </message>
</context>
<context>
    <name>veldramor::ui::AboutDialog</name>
    <message>
        <source>ﾊﾞｰｼﾞｮﾝ情報</source>
        <translation>Version Information</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Version %1</source>
        <translation>Version %1</translation>
    </message>
</context>
<context>
    <name>veldramor::ui::ActivityChartWindow</name>
    <message>
        <source>発言の推移</source>
        <translation>Activity over time</translation>
    </message>
    <message>
        <source>単位(&amp;U):</source>
        <translation>&amp;Unit:</translation>
    </message>
    <message>
        <source>日</source>
        <translation>Day</translation>
    </message>
    <message>
        <source>週</source>
        <translation>Week</translation>
    </message>
    <message>
        <source>月</source>
        <translation>Month</translation>
    </message>
    <message>
        <source>上位(&amp;T):</source>
        <translation>&amp;Top:</translation>
    </message>
    <message>
        <source>全期間(&amp;W)</source>
        <translation>&amp;Whole discussion</translation>
    </message>
    <message>
        <source>画像を保存(&amp;I)...</source>
        <translation>Save &amp;image...</translation>
    </message>
    <message>
        <source>CSV形式で保存(&amp;S)...</source>
        <translation>&amp;Save as CSV...</translation>
    </message>
    <message>
        <source>閉じる</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>ドラッグして期間を選べます。</source>
        <translation>Drag across the chart to choose a period.</translation>
    </message>
    <message>
        <source>期間</source>
        <translation>Period</translation>
    </message>
    <message>
        <source>発言数</source>
        <translation>Messages</translation>
    </message>
    <message>
        <source>その他</source>
        <translation>Others</translation>
    </message>
    <message>
        <source>%1
%2: %3 件</source>
        <translation>%1
%2: %3 messages</translation>
    </message>
    <message>
        <source>期間: 全期間</source>
        <translation>Period: whole discussion</translation>
    </message>
    <message>
        <source>期間: %1 ～ %2</source>
        <translation>Period: %1 to %2</translation>
    </message>
    <message>
        <source>ハンドル</source>
        <translation>Handle</translation>
    </message>
    <message>
        <source>バイト数</source>
        <translation>Bytes</translation>
    </message>
    <message>
        <source>画像を保存</source>
        <translation>Save image</translation>
    </message>
</context>
<context>
    <name>veldramor::ui::BattleWindow</name>
    <message>
        <source>Battle Field</source>
        <translation>Battle Field</translation>
    </message>
    <message>
        <source>戦闘開始</source>
        <translation>Start Battle</translation>
    </message>
    <message>
        <source>Pause</source>
        <translation>Pause</translation>
    </message>
    <message>
        <source>Continue</source>
        <translation>Continue</translation>
    </message>
    <message>
        <source>Abort</source>
        <translation>Abort</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>検索(CTRL+F)...</source>
        <translation>Find (Ctrl+F)...</translation>
    </message>
    <message>
        <source>検索</source>
        <translation>Find</translation>
    </message>
    <message>
        <source>検索キーを入力して下さい。</source>
        <translation>Enter the text to find.</translation>
    </message>
    <message>
        <source>グラフ</source>
        <translation>Chart</translation>
    </message>
    <message>
        <source>ログを保存(&amp;S)...</source>
        <translation>&amp;Save Log...</translation>
    </message>
    <message>
        <source>ログを保存</source>
        <translation>Save Log</translation>
    </message>
    <message>
        <source>HTML ファイル (*.html)|*.html|テキスト ファイル (*.txt)|*.txt</source>
        <translation>HTML files (*.html)|*.html|Text files (*.txt)|*.txt</translation>
    </message>
</context>
<context>
    <name>veldramor::ui::ChannelFilterDialog</name>
    <message>
        <source>チャンネルを選ぶ</source>
        <translation>Choose channels</translation>
    </message>
    <message>
        <source>読み込むチャンネル(&amp;C):</source>
        <translation>&amp;Channels to read:</translation>
    </message>
    <message>
        <source>すべて選択(&amp;A)</source>
        <translation>Check &amp;all</translation>
    </message>
    <message>
        <source>すべて解除(&amp;N)</source>
        <translation>Check &amp;none</translation>
    </message>
    <message>
        <source>%1 (%2 件)</source>
        <translation>%1 (%2 messages)</translation>
    </message>
    <message>
        <source>(名前なし)</source>
        <translation>(no name)</translation>
    </message>
</context>
<context>
    <name>veldramor::ui::CoefficientsDialog</name>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>%1 : %2  個別戦闘能力補正係数</source>
        <translation>%1 : %2  Individual correction coefficients</translation>
    </message>
</context>
<context>
    <name>veldramor::ui::CsvColumnsDialog</name>
    <message>
        <source>番号 (id)</source>
        <translation>Number (id)</translation>
    </message>
    <message>
        <source>投稿者 (author)</source>
        <translation>Author (author)</translation>
    </message>
    <message>
        <source>ハンドル (handle)</source>
        <translation>Handle (handle)</translation>
    </message>
    <message>
        <source>返信先 (parent)</source>
        <translation>Reply to (parent)</translation>
    </message>
    <message>
        <source>本文 (body)</source>
        <translation>Body (body)</translation>
    </message>
    <message>
        <source>サイズ (size)</source>
        <translation>Size (size)</translation>
    </message>
    <message>
        <source>無視</source>
        <translation>Ignored</translation>
    </message>
    <message>
        <source>CSV の列</source>
        <translation>CSV Columns</translation>
    </message>
    <message>
        <source>%1 の列の役割を列名から決められませんでした。各列の役割を選んでください。</source>
        <translation>The column names of %1 do not tell what each column holds. Choose the role of each column.</translation>
    </message>
    <message>
        <source>役割</source>
        <translation>Role</translation>
    </message>
    <message>
        <source>キャンセル</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>%1 が複数の列に選ばれています。</source>
        <translation>%1 is chosen for more than one column.</translation>
    </message>
    <message>
        <source>%1 の列を選んでください。</source>
        <translation>Choose the column for %1.</translation>
    </message>
    <message>
        <source>%1 か %2 の列を選んでください。</source>
        <translation>Choose the column for %1 or %2.</translation>
    </message>
    <message>
        <source>日時 (date)</source>
        <translation>Date (date)</translation>
    </message>
</context>
<context>
    <name>veldramor::ui::EnergyChartWindow</name>
    <message>
        <source>エネルギーの推移</source>
        <translation>Energy over Time</translation>
    </message>
    <message>
        <source>ターン</source>
        <translation>Turn</translation>
    </message>
    <message>
        <source>画像を保存(&amp;I)...</source>
        <translation>Save &amp;Image...</translation>
    </message>
    <message>
        <source>CSV形式で保存(&amp;S)...</source>
        <translation>&amp;Save as CSV...</translation>
    </message>
    <message>
        <source>閉じる</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>画像を保存</source>
        <translation>Save Image</translation>
    </message>
</context>
<context>
    <name>veldramor::ui::GroupPanel</name>
    <message>
        <source>Add</source>
        <translation>Add</translation>
    </message>
    <message>
        <source>Del</source>
        <translation>Del</translation>
    </message>
    <message>
        <source>CLR</source>
        <translation>CLR</translation>
    </message>
</context>
<context>
    <name>veldramor::ui::ImportReportDialog</name>
    <message>
        <source>読み飛ばし</source>
        <translation>Skipped</translation>
    </message>
    <message>
        <source>代わりの読み方</source>
        <translation>Read another way</translation>
    </message>
    <message>
        <source>読み込み停止</source>
        <translation>Reading stopped</translation>
    </message>
    <message>
        <source>読み込みの報告</source>
        <translation>Import Report</translation>
    </message>
    <message>
        <source>種類</source>
        <translation>Kind</translation>
    </message>
    <message>
        <source>理由</source>
        <translation>Reason</translation>
    </message>
    <message>
        <source>ファイル</source>
        <translation>File</translation>
    </message>
    <message>
        <source>メッセージ</source>
        <translation>Message</translation>
    </message>
    <message>
        <source>バイト位置</source>
        <translation>Byte offset</translation>
    </message>
    <message>
        <source>内容</source>
        <translation>Details</translation>
    </message>
    <message>
        <source>%1:
「%2」</source>
        <translation>%1:
“%2”</translation>
    </message>
</context>
<context>
    <name>veldramor::ui::MainWindow</name>
    <message>
        <source>言語 (&amp;Language)</source>
        <translation>&amp;Language (言語)</translation>
    </message>
    <message>
        <source>開く</source>
        <translation>Open</translation>
    </message>
    <message>
        <source>名前を付けて保存</source>
        <translation>Save As</translation>
    </message>
    <message>
        <source>ファイル(&amp;F)</source>
        <translation>&amp;File</translation>
    </message>
    <message>
        <source>ＬＯＧ選択(&amp;L)...</source>
        <translation>Select &amp;Log...</translation>
    </message>
    <message>
        <source>戦闘パラメータ保存(&amp;S)...</source>
        <translation>&amp;Save Battle Parameters...</translation>
    </message>
    <message>
        <source>戦闘パラメータ読み出し(&amp;O)...</source>
        <translation>&amp;Open Battle Parameters...</translation>
    </message>
    <message>
        <source>団体戦</source>
        <translation>Group Battle</translation>
    </message>
    <message>
        <source>フォント設定...</source>
        <translation>Font...</translation>
    </message>
    <message>
        <source>終了(&amp;X)</source>
        <translation>E&amp;xit</translation>
    </message>
    <message>
        <source>検索(CTRL+F)...</source>
        <translation>Find (Ctrl+F)...</translation>
    </message>
    <message>
        <source>バージョン情報...</source>
        <translation>About...</translation>
    </message>
    <message>
        <source>&amp;PrmSel</source>
        <translation>&amp;PrmSel</translation>
    </message>
    <message>
        <source>戦闘開始</source>
        <translation>Start Battle</translation>
    </message>
    <message>
        <source>返信グラフ(&amp;G)...</source>
        <translation>Reply &amp;Graph...</translation>
    </message>
    <message>
        <source>分析(&amp;A)</source>
        <translation>&amp;Analysis</translation>
    </message>
    <message>
        <source>トーナメント(&amp;T)...</source>
        <translation>&amp;Tournament...</translation>
    </message>
    <message>
        <source>%1 を読み込めませんでした（形式: %2）。
「%3」</source>
        <translation>Could not read %1 (format: %2).
“%3”</translation>
    </message>
    <message>
        <source>団体戦のグループBに %1 人（グループAには加わりません）</source>
        <translation>%1 in group B of the group battle (kept out of group A)</translation>
    </message>
    <message>
        <source>最近使ったファイル(&amp;R)</source>
        <translation>&amp;Recent Files</translation>
    </message>
    <message>
        <source>Log&amp;Sel</source>
        <translation>Log&amp;Sel</translation>
    </message>
    <message>
        <source>A&amp;bort</source>
        <translation>A&amp;bort</translation>
    </message>
    <message>
        <source>一覧を消去(&amp;C)</source>
        <translation>&amp;Clear List</translation>
    </message>
    <message>
        <source>%1 が見つかりません。一覧から外します。</source>
        <translation>%1 cannot be found; it is taken off the list.</translation>
    </message>
    <message>
        <source>%1 ほか %2 件</source>
        <translation>%1 and %2 more</translation>
    </message>
    <message>
        <source>%1 を読み込みました。
「%2」
詳細: 分析 → 読み込みの報告</source>
        <translation>%1 was read.
“%2”
Details: Analysis → Import Report</translation>
    </message>
    <message>
        <source>読み込みの報告(&amp;R)...</source>
        <translation>Import &amp;Report...</translation>
    </message>
    <message>
        <source>厳密に読み込む(&amp;S)</source>
        <translation>&amp;Strict Import</translation>
    </message>
    <message>
        <source>チャンネルを選ぶ(&amp;C)...</source>
        <translation>Choose &amp;channels...</translation>
    </message>
    <message>
        <source>発言の推移(&amp;V)...</source>
        <translation>Acti&amp;vity over time...</translation>
    </message>
    <message>
        <source>期間を選ぶ(&amp;D)...</source>
        <translation>Choose a perio&amp;d...</translation>
    </message>
    <message>
        <source>選んだメンバーを統合(&amp;M)</source>
        <translation>&amp;Merge the selected members</translation>
    </message>
    <message>
        <source>統合を解除(&amp;U)</source>
        <translation>&amp;Undo the merge</translation>
    </message>
    <message>
        <source>統合の候補(&amp;N)...</source>
        <translation>Merge suggestio&amp;ns...</translation>
    </message>
    <message>
        <source>別名を書き出す(&amp;E)...</source>
        <translation>&amp;Export the aliases...</translation>
    </message>
    <message>
        <source>表を作り直せませんでした。
「%1」</source>
        <translation>The tables could not be rebuilt.
&quot;%1&quot;</translation>
    </message>
    <message>
        <source>統合するメンバーを二人以上選んでください。</source>
        <translation>Select two or more members to merge.</translation>
    </message>
    <message>
        <source>選んだメンバーは統合されていません。</source>
        <translation>The selected members are not merged.</translation>
    </message>
    <message>
        <source>統合の候補はありません。</source>
        <translation>There are no merge suggestions.</translation>
    </message>
    <message>
        <source>統合の候補</source>
        <translation>Merge suggestions</translation>
    </message>
    <message>
        <source>%1 → %2（%3）</source>
        <translation>%1 → %2 (%3)</translation>
    </message>
    <message>
        <source>同じ表示名</source>
        <translation>same display name</translation>
    </message>
    <message>
        <source>同じアドレスの名前部分</source>
        <translation>same address local part</translation>
    </message>
    <message>
        <source>チェックしたものを統合(&amp;M)</source>
        <translation>&amp;Merge the checked ones</translation>
    </message>
    <message>
        <source>同じ人かもしれない識別子です。統合するものをチェックしてください。</source>
        <translation>These identities may be one person. Check the ones to merge.</translation>
    </message>
    <message>
        <source>別名ファイルを書き出す</source>
        <translation>Export the aliases</translation>
    </message>
    <message>
        <source>別名ファイル (*.txt)|*.txt</source>
        <translation>Aliases file (*.txt)|*.txt</translation>
    </message>
    <message>
        <source>返信の見つけ方(&amp;P)...</source>
        <translation>How re&amp;plies are found...</translation>
    </message>
</context>
<context>
    <name>veldramor::ui::MessagePane</name>
    <message>
        <source>右クリックでフォント/背景色設定</source>
        <translation>Right-click to set the font or the background colour</translation>
    </message>
    <message>
        <source>ログを保存(&amp;S)...</source>
        <translation>&amp;Save Log...</translation>
    </message>
    <message>
        <source>グラフ(&amp;G)...</source>
        <translation>Energy &amp;Chart...</translation>
    </message>
</context>
<context>
    <name>veldramor::ui::PeriodDialog</name>
    <message>
        <source>期間を選ぶ</source>
        <translation>Choose a period</translation>
    </message>
    <message>
        <source>開始日(&amp;F):</source>
        <translation>&amp;From:</translation>
    </message>
    <message>
        <source>終了日(&amp;T):</source>
        <translation>&amp;To:</translation>
    </message>
    <message>
        <source>日付は UTC です。終了日の発言も含みます。</source>
        <translation>Dates are in UTC. Messages of the last day are included.</translation>
    </message>
    <message>
        <source>全期間(&amp;W)</source>
        <translation>&amp;Whole discussion</translation>
    </message>
    <message>
        <source>最初の発言: %1
最後の発言: %2</source>
        <translation>First message: %1
Last message: %2</translation>
    </message>
</context>
<context>
    <name>veldramor::ui::ReplyGraphWindow</name>
    <message>
        <source>返信グラフ</source>
        <translation>Reply Graph</translation>
    </message>
    <message>
        <source>これより少ないコメントの矢印は描きません。</source>
        <translation>Arrows of fewer comments than this are not drawn.</translation>
    </message>
    <message>
        <source>最小コメント数(&amp;M):</source>
        <translation>&amp;Minimum comments:</translation>
    </message>
    <message>
        <source>全員</source>
        <translation>Everyone</translation>
    </message>
    <message>
        <source>発言数の多い順にこの人数だけ描きます。</source>
        <translation>Draws only this many members, those with the most articles first.</translation>
    </message>
    <message>
        <source>上位(&amp;T):</source>
        <translation>&amp;Top:</translation>
    </message>
    <message>
        <source>表示(&amp;D)</source>
        <translation>&amp;Draw</translation>
    </message>
    <message>
        <source>中止(&amp;A)</source>
        <translation>&amp;Abort</translation>
    </message>
    <message>
        <source>保存(&amp;S)...</source>
        <translation>&amp;Save...</translation>
    </message>
    <message>
        <source>拡大</source>
        <translation>Zoom In</translation>
    </message>
    <message>
        <source>縮小</source>
        <translation>Zoom Out</translation>
    </message>
    <message>
        <source>全体</source>
        <translation>Fit</translation>
    </message>
    <message>
        <source>%1 (%2 秒)</source>
        <translation>%1 (%2 s)</translation>
    </message>
    <message>
        <source>中止しました。</source>
        <translation>Aborted.</translation>
    </message>
    <message>
        <source>ログの読み込み中は描画できません。</source>
        <translation>Cannot draw while a log is being read.</translation>
    </message>
    <message>
        <source>表示するメンバーがいません。</source>
        <translation>There are no members to show.</translation>
    </message>
    <message>
        <source>レイアウト中: %1 人、%2 本の矢印</source>
        <translation>Laying out: %1 members, %2 arrows</translation>
    </message>
    <message>
        <source>グラフを描けませんでした。</source>
        <translation>The graph could not be drawn.</translation>
    </message>
    <message>
        <source>%1 人を表示中。ドラッグで移動、ホイールで拡大縮小、クリックで戦士を選択。</source>
        <translation>Showing %1 members. Drag to move, wheel to zoom, click to select the warrior.</translation>
    </message>
    <message>
        <source>返信グラフの保存</source>
        <translation>Save Reply Graph</translation>
    </message>
    <message>
        <source>保存中: %1</source>
        <translation>Saving: %1</translation>
    </message>
    <message>
        <source>保存できませんでした。</source>
        <translation>Could not save.</translation>
    </message>
    <message>
        <source>返信グラフの保存が失敗しました。</source>
        <translation>Saving the reply graph failed.</translation>
    </message>
    <message>
        <source>保存しました: %1</source>
        <translation>Saved: %1</translation>
    </message>
    <message>
        <source>%1 %2
発言数 %3&#x3000;被コメント数 %4&#x3000;コメント先数 %5</source>
        <translation>%1 %2
Articles %3  Commented %4  Targets %5</translation>
    </message>
    <message>
        <source>%1 人、矢印 %2 本は多すぎて描けません。上位か最小コメント数で絞って下さい。</source>
        <translation>%1 members and %2 arrows are too many to draw. Keep fewer with Top or Minimum comments.</translation>
    </message>
    <message>
        <source>中止した処理の終了を待っています</source>
        <translation>Waiting for the work given up to end</translation>
    </message>
</context>
<context>
    <name>veldramor::ui::ReplyRuleDialog</name>
    <message>
        <source>返信の見つけ方</source>
        <translation>How replies are found</translation>
    </message>
    <message>
        <source>形式に合わせる(&amp;F)（返信リンクのない形式は直前の発言から 5 分以内）</source>
        <translation>As suits the &amp;format (formats without reply links: the previous message within 5 minutes)</translation>
    </message>
    <message>
        <source>入力の返信リンクだけ(&amp;L)</source>
        <translation>Only the input&apos;s reply &amp;links</translation>
    </message>
    <message>
        <source>リンクのない発言は直前の他の人の発言への返信(&amp;P):</source>
        <translation>A message without a link answers the &amp;previous message of another member:</translation>
    </message>
    <message>
        <source>返信として数えない(&amp;N)</source>
        <translation>&amp;No replies</translation>
    </message>
    <message>
        <source> 分以内</source>
        <translation> minutes or less</translation>
    </message>
    <message>
        <source>次に読み込むときから使われます。</source>
        <translation>Used from the next reading on.</translation>
    </message>
</context>
<context>
    <name>veldramor::ui::ReportTable</name>
    <message>
        <source>コピー(&amp;C)</source>
        <translation>&amp;Copy</translation>
    </message>
    <message>
        <source>CSV形式で保存(&amp;S)...</source>
        <translation>&amp;Save as CSV...</translation>
    </message>
</context>
<context>
    <name>veldramor::ui::TournamentDialog</name>
    <message>
        <source>団体B</source>
        <translation>Group B</translation>
    </message>
    <message>
        <source>団体A</source>
        <translation>Group A</translation>
    </message>
    <message>
        <source>引き分け</source>
        <translation>Tie</translation>
    </message>
    <message>
        <source>未決着</source>
        <translation>Unended</translation>
    </message>
    <message>
        <source>トーナメント</source>
        <translation>Tournament</translation>
    </message>
    <message>
        <source>団体戦: A %1 人 対 B %2 人</source>
        <translation>Group battle: A %1 against B %2</translation>
    </message>
    <message>
        <source>個人戦: %1 人</source>
        <translation>Free-for-all: %1 warriors</translation>
    </message>
    <message>
        <source>戦闘数(&amp;N):</source>
        <translation>&amp;Battles:</translation>
    </message>
    <message>
        <source>空欄なら時刻から</source>
        <translation>Empty: from the time of day</translation>
    </message>
    <message>
        <source>シード(&amp;S):</source>
        <translation>&amp;Seed:</translation>
    </message>
    <message>
        <source>コア数 (%1)</source>
        <translation>One per core (%1)</translation>
    </message>
    <message>
        <source>スレッド数(&amp;T):</source>
        <translation>&amp;Threads:</translation>
    </message>
    <message>
        <source>開始(&amp;R)</source>
        <translation>&amp;Run</translation>
    </message>
    <message>
        <source>中止(&amp;A)</source>
        <translation>&amp;Abort</translation>
    </message>
    <message>
        <source>表を保存(&amp;V)...</source>
        <translation>Sa&amp;ve table...</translation>
    </message>
    <message>
        <source>グラフを保存(&amp;G)...</source>
        <translation>Save c&amp;hart...</translation>
    </message>
    <message>
        <source>閉じる(&amp;C)</source>
        <translation>&amp;Close</translation>
    </message>
    <message>
        <source>区分</source>
        <translation>Kind</translation>
    </message>
    <message>
        <source>ハンドル</source>
        <translation>Handle</translation>
    </message>
    <message>
        <source>勝率%</source>
        <translation>Win %</translation>
    </message>
    <message>
        <source>下限%</source>
        <translation>Low %</translation>
    </message>
    <message>
        <source>上限%</source>
        <translation>High %</translation>
    </message>
    <message>
        <source>平均順位</source>
        <translation>Mean place</translation>
    </message>
    <message>
        <source>順位中央値</source>
        <translation>Median place</translation>
    </message>
    <message>
        <source>平均残Energy</source>
        <translation>Mean energy left</translation>
    </message>
    <message>
        <source>平均生存ターン</source>
        <translation>Mean turns survived</translation>
    </message>
    <message>
        <source>勝率と95%信頼区間</source>
        <translation>Win rates with 95% intervals</translation>
    </message>
    <message>
        <source>シードは 0 から 18446744073709551615 までの整数です。</source>
        <translation>The seed is a whole number from 0 to 18446744073709551615.</translation>
    </message>
    <message>
        <source>0 / %1 戦</source>
        <translation>0 / %1 battles</translation>
    </message>
    <message>
        <source>%1 / %2 戦</source>
        <translation>%1 / %2 battles</translation>
    </message>
    <message>
        <source>%1 戦 (シード %2、スレッド %3): 引き分け %4、未決着 %5</source>
        <translation>%1 battles (seed %2, threads %3): ties %4, unended %5</translation>
    </message>
    <message>
        <source>、中止 (%1 戦のうち)</source>
        <translation>, aborted (of %1 battles)</translation>
    </message>
    <message>
        <source>表を保存</source>
        <translation>Save table</translation>
    </message>
    <message>
        <source>CSV ファイル (*.csv)|*.csv</source>
        <translation>CSV files (*.csv)|*.csv</translation>
    </message>
    <message>
        <source>グラフを保存</source>
        <translation>Save chart</translation>
    </message>
    <message>
        <source>%1 (%2)</source>
        <translation>%1 (%2)</translation>
    </message>
    <message>
        <source>%1
%2 勝 / %3 戦、勝率 %4 %
95%信頼区間 %5 % ～ %6 %</source>
        <translation>%1
%2 wins of %3 battles, win rate %4 %
95% confidence interval %5 % to %6 %</translation>
    </message>
    <message>
        <source>%1
%2 勝 / %3 戦</source>
        <translation>%1
%2 wins of %3 battles</translation>
    </message>
</context>
</TS>
