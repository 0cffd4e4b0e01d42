<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<!-- The player's own texts that are not in its skin pack (tooltips and
     accessible names of the main window, progress and file dialogs), in
     English; the source texts are the Japanese ones. -->
<TS version="2.1" language="en" sourcelanguage="ja">
<context>
    <name>Torvane</name>
    <message>
        <source>最小化</source>
        <translation>Minimise</translation>
    </message>
    <message>
        <source>大画面表示</source>
        <translation>Full screen</translation>
    </message>
    <message>
        <source>実際のサイズ</source>
        <translation>Actual size</translation>
    </message>
    <message>
        <source>元に戻す（縮小）</source>
        <translation>Restore</translation>
    </message>
    <message>
        <source>終了</source>
        <translation>Quit</translation>
    </message>
    <message>
        <source>設定</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>Gセンサーグラフ</source>
        <translation>G-sensor graph</translation>
    </message>
    <message>
        <source>バージョン情報</source>
        <translation>About</translation>
    </message>
    <message>
        <source>ファイルオープン</source>
        <translation>Open</translation>
    </message>
    <message>
        <source>停止</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>前ファイル</source>
        <translation>Previous file</translation>
    </message>
    <message>
        <source>コマ戻</source>
        <translation>Frame back</translation>
    </message>
    <message>
        <source>コマ送</source>
        <translation>Frame forward</translation>
    </message>
    <message>
        <source>次ファイル</source>
        <translation>Next file</translation>
    </message>
    <message>
        <source>静止画保存</source>
        <translation>Save still</translation>
    </message>
    <message>
        <source>動画保存</source>
        <translation>Save video</translation>
    </message>
    <message>
        <source>パスワード</source>
        <translation>Password</translation>
    </message>
    <message>
        <source>タブ</source>
        <translation>Tab</translation>
    </message>
    <message>
        <source>映像表示画面 (大)</source>
        <translation>Video (large)</translation>
    </message>
    <message>
        <source>映像表示画面 (小)</source>
        <translation>Video (small)</translation>
    </message>
    <message>
        <source>プレイリスト</source>
        <translation>Playlist</translation>
    </message>
    <message>
        <source>運転分析 (Verdo_Vavud)</source>
        <translation>Driving analysis (Verdo_Vavud)</translation>
    </message>
    <message>
        <source>コマ送り</source>
        <translation>Frame step</translation>
    </message>
    <message>
        <source>再生位置</source>
        <translation>Position</translation>
    </message>
    <message>
        <source>再生速度</source>
        <translation>Playback speed</translation>
    </message>
    <message>
        <source>明るさ</source>
        <translation>Brightness</translation>
    </message>
    <message>
        <source>音量</source>
        <translation>Volume</translation>
    </message>
    <message>
        <source>消音</source>
        <translation>Mute</translation>
    </message>
    <message>
        <source>速度の単位 (km/h・mph)</source>
        <translation>Speed unit (km/h, mph)</translation>
    </message>
    <message>
        <source>前後切替</source>
        <translation>Swap front and rear</translation>
    </message>
    <message>
        <source>パスワード変更</source>
        <translation>Change passwords</translation>
    </message>
    <message>
        <source>一時停止</source>
        <translation>Pause</translation>
    </message>
    <message>
        <source>再生</source>
        <translation>Play</translation>
    </message>
    <message>
        <source>フォルダを選択してください</source>
        <translation>Choose a folder</translation>
    </message>
    <message>
        <source>地図</source>
        <translation>Map</translation>
    </message>
    <message>
        <source>日付 : </source>
        <translation>Date: </translation>
    </message>
    <message>
        <source>バージョン : </source>
        <translation>Version: </translation>
    </message>
    <message>
        <source>時刻・速度・位置を映像に重ねる</source>
        <translation>Burn the time, speed and position into the video</translation>
    </message>
    <message>
        <source>キャンセル</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>保存</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>録画ファイルを保存しています…</source>
        <translation>Saving the recording…</translation>
    </message>
    <message>
        <source>時刻・速度・位置を入れて保存しています…</source>
        <translation>Saving with the time, speed and position…</translation>
    </message>
    <message>
        <source>静止画の保存</source>
        <translation>Save still picture</translation>
    </message>
    <message>
        <source>静止画を保存できませんでした。
</source>
        <translation>The still picture could not be saved.
</translation>
    </message>
    <message>
        <source>録画ファイルの保存</source>
        <translation>Save recording</translation>
    </message>
    <message>
        <source>SDカードのパスワードファイルを書き込めませんでした。
</source>
        <translation>The SD card's password file could not be written.
</translation>
    </message>
    <message>
        <source>このパスワードはSDカードに書き込めません。
</source>
        <translation>This password cannot be written to the SD card.
</translation>
    </message>
    <message>
        <source>パスワードを保存できませんでした: </source>
        <translation>The password could not be saved: </translation>
    </message>
    <message>
        <source>運転分析プログラムの場所</source>
        <translation>Where is the driving analysis program?</translation>
    </message>
    <message>
        <source>ログ : </source>
        <translation>Log: </translation>
    </message>
    <message>
        <source>録画ファイルを保存しました: </source>
        <translation>Recording saved: </translation>
    </message>
    <message>
        <source>パスワードを変更しました。</source>
        <translation>The password was changed.</translation>
    </message>
    <message>
        <source>お知らせを閉じる</source>
        <translation>Close the notice</translation>
    </message>
    <message>
        <source>パスワードを変更しました。SDカードの</source>
        <translation>The password was changed. The SD card's </translation>
    </message>
    <message>
        <source>録画ファイルのパスワード</source>
        <translation>Recording password</translation>
    </message>
    <message>
        <source>フォルダを開く</source>
        <translation>Open folder</translation>
    </message>
    <message>
        <source>静止画を保存しました: </source>
        <translation>Still picture saved: </translation>
    </message>
    <message>
        <source>ログインパスワード</source>
        <translation>Login password</translation>
    </message>
    <message>
        <source> も書き換えました。</source>
        <translation> was rewritten too.</translation>
    </message>
    <message>
        <source>お知らせ</source>
        <translation>Notice</translation>
    </message>
    <message>
        <source>カメラ:</source>
        <translation>Camera:</translation>
    </message>
    <message>
        <source>文字の位置:</source>
        <translation>Text corner:</translation>
    </message>
    <message>
        <source>範囲 (秒):</source>
        <translation>Range (s):</translation>
    </message>
    <message>
        <source>現在位置から(&amp;I)</source>
        <translation>From here (&amp;I)</translation>
    </message>
    <message>
        <source>現在位置まで(&amp;O)</source>
        <translation>To here (&amp;O)</translation>
    </message>
    <message>
        <source>〜</source>
        <translation>to</translation>
    </message>
    <message>
        <source>前方</source>
        <translation>Front</translation>
    </message>
    <message>
        <source>後方</source>
        <translation>Rear</translation>
    </message>
    <message>
        <source>前方と後方を並べて</source>
        <translation>Front and rear side by side</translation>
    </message>
    <message>
        <source>前方に後方を小さく</source>
        <translation>Rear small in the front</translation>
    </message>
    <message>
        <source>左上</source>
        <translation>Upper left</translation>
    </message>
    <message>
        <source>右上</source>
        <translation>Upper right</translation>
    </message>
    <message>
        <source>左下</source>
        <translation>Lower left</translation>
    </message>
    <message>
        <source>右下</source>
        <translation>Lower right</translation>
    </message>
    <message>
        <source>録画ファイルを書き出しています…</source>
        <translation>Writing the recording…</translation>
    </message>
    <message>
        <source>衝撃 %1  %2 G</source>
        <translation>Shock %1  %2 G</translation>
    </message>
    <message>
        <source>イベント録画の開始 %1</source>
        <translation>Event recording starts %1</translation>
    </message>
    <message>
        <source>急ブレーキ %1  %2 km/h</source>
        <translation>Hard braking %1  %2 km/h</translation>
    </message>
    <message>
        <source>急加速 %1  +%2 km/h</source>
        <translation>Hard acceleration %1  +%2 km/h</translation>
    </message>
    <message>
        <source>証拠パックの保存</source>
        <translation>Save the evidence pack</translation>
    </message>
    <message>
        <source>証拠パックのフォルダ (*)</source>
        <translation>Evidence pack folder (*)</translation>
    </message>
    <message>
        <source>証拠パックを作っています…</source>
        <translation>Making the evidence pack…</translation>
    </message>
    <message>
        <source>証拠パックを保存しました: </source>
        <translation>Evidence pack saved: </translation>
    </message>
    <message>
        <source>証拠パックを作れませんでした。</source>
        <translation>The evidence pack could not be made.</translation>
    </message>
    <message>
        <source>不明</source>
        <translation>unknown</translation>
    </message>
    <message>
        <source>あり</source>
        <translation>yes</translation>
    </message>
    <message>
        <source>なし</source>
        <translation>no</translation>
    </message>
    <message>
        <source>%1
開始: %2
長さ: %3
パスワード保護: %4</source>
        <translation>%1
Start: %2
Length: %3
Password protected: %4</translation>
    </message>
    <message>
        <source>開始 %1、長さ %2、パスワード保護%3</source>
        <translation>Start %1, length %2, password protected: %3</translation>
    </message>
    <message>
        <source>%1 %2
長さ: %3
距離: %4
録画: %5 件</source>
        <translation>%1 %2
Length: %3
Distance: %4
Recordings: %5</translation>
    </message>
    <message>
        <source>%1 %2、長さ %3、距離 %4、録画 %5 件</source>
        <translation>%1 %2, length %3, distance %4, %5 recordings</translation>
    </message>
    <message>
        <source>トリップ
一続きの録画をまとめて再生</source>
        <translation>Trips
Consecutive recordings played as one</translation>
    </message>
    <message>
        <source>撮影時刻 %1 (UTC+9)</source>
        <translation>Picture taken %1 (UTC+9)</translation>
    </message>
    <message>
        <source>撮影時刻 不明 (GPSの記録なし)</source>
        <translation>Picture time unknown (no GPS record)</translation>
    </message>
    <message>
        <source>キー操作</source>
        <translation>Keys</translation>
    </message>
    <message>
        <source>キー一覧</source>
        <translation>Key table</translation>
    </message>
    <message>
        <source>キー</source>
        <translation>Key</translation>
    </message>
    <message>
        <source>操作</source>
        <translation>Action</translation>
    </message>
    <message>
        <source>閉じる</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>メイン画面のどこにフォーカスがあっても使えます。使えない操作のキーは何もしません。</source>
        <translation>The keys work wherever the focus is in the main window. A key whose command is not available does nothing.</translation>
    </message>
    <message>
        <source>再生 / 一時停止</source>
        <translation>Play / pause</translation>
    </message>
    <message>
        <source>1秒戻る</source>
        <translation>One second back</translation>
    </message>
    <message>
        <source>1秒進む</source>
        <translation>One second on</translation>
    </message>
    <message>
        <source>1コマ戻る (一時停止)</source>
        <translation>One frame back (paused)</translation>
    </message>
    <message>
        <source>1コマ進む (一時停止)</source>
        <translation>One frame on (paused)</translation>
    </message>
    <message>
        <source>音量を上げる</source>
        <translation>Volume up</translation>
    </message>
    <message>
        <source>音量を下げる</source>
        <translation>Volume down</translation>
    </message>
    <message>
        <source>前のファイル</source>
        <translation>Previous recording</translation>
    </message>
    <message>
        <source>次のファイル</source>
        <translation>Next recording</translation>
    </message>
    <message>
        <source>録画の最初へ</source>
        <translation>Start of the recording</translation>
    </message>
    <message>
        <source>録画の最後へ</source>
        <translation>End of the recording</translation>
    </message>
    <message>
        <source>再生速度を下げる</source>
        <translation>Slower</translation>
    </message>
    <message>
        <source>再生速度を上げる</source>
        <translation>Faster</translation>
    </message>
    <message>
        <source>次のイベントへ</source>
        <translation>Next event</translation>
    </message>
    <message>
        <source>前のイベントへ</source>
        <translation>Previous event</translation>
    </message>
    <message>
        <source>書き出す範囲の始めを現在位置に</source>
        <translation>Set the export range's start here</translation>
    </message>
    <message>
        <source>書き出す範囲の終わりを現在位置に</source>
        <translation>Set the export range's end here</translation>
    </message>
    <message>
        <source>書き出す範囲を消す</source>
        <translation>Clear the export range</translation>
    </message>
    <message>
        <source>最後</source>
        <translation>the end</translation>
    </message>
    <message>
        <source>書き出す範囲 %1〜%2</source>
        <translation>Export range %1 to %2</translation>
    </message>
    <message>
        <source>消音 / 解除</source>
        <translation>Mute / unmute</translation>
    </message>
    <message>
        <source>大画面表示 / 元に戻す</source>
        <translation>Maximise / restore</translation>
    </message>
    <message>
        <source>書き出す範囲</source>
        <translation>Export range</translation>
    </message>
    <message>
        <source>範囲の終わりを始めより後にしてください。</source>
        <translation>Make the range end after it starts.</translation>
    </message>
    <message>
        <source>このキー一覧</source>
        <translation>This key table</translation>
    </message>
    <message>
        <source>証拠パックを保存</source>
        <translation>Save the evidence pack</translation>
    </message>
    <message>
        <source>フォーカスを移す</source>
        <translation>Move the focus</translation>
    </message>
    <message>
        <source>現在のログインパスワード</source>
        <translation>Current login password</translation>
    </message>
    <message>
        <source>新しいログインパスワード</source>
        <translation>New login password</translation>
    </message>
    <message>
        <source>新しいログインパスワード（確認）</source>
        <translation>New login password (again)</translation>
    </message>
    <message>
        <source>現在のオプションカメラのパスワード</source>
        <translation>Current option camera password</translation>
    </message>
    <message>
        <source>新しいオプションカメラのパスワード</source>
        <translation>New option camera password</translation>
    </message>
    <message>
        <source>新しいオプションカメラのパスワード（確認）</source>
        <translation>New option camera password (again)</translation>
    </message>
    <message>
        <source>パスワードで保護されています</source>
        <translation>Protected by a password</translation>
    </message>
</context>
</TS>
