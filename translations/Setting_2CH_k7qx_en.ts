<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<!-- The settings tool's window texts in English (titles, names read by
     screen readers, notices, messages); the source texts are its Japanese
     ones. Its pictures are drawn in English from settingstool/art/texts_en.txt. -->
<TS version="2.1" language="en" sourcelanguage="ja">
<context>
    <name>Setting_2CH_k7qx</name>
    <message>
        <source>フロントカメラ</source>
        <translation>Front camera</translation>
    </message>
    <message>
        <source>リアカメラ</source>
        <translation>Rear camera</translation>
    </message>
    <message>
        <source>両方</source>
        <translation>Both</translation>
    </message>
    <message>
        <source>常時</source>
        <translation>Always</translation>
    </message>
    <message>
        <source>低</source>
        <translation>Low</translation>
    </message>
    <message>
        <source>中</source>
        <translation>Mid</translation>
    </message>
    <message>
        <source>高</source>
        <translation>High</translation>
    </message>
    <message>
        <source>低（前方 5fps）</source>
        <translation>Low (front 5fps)</translation>
    </message>
    <message>
        <source>中（前方 10fps）</source>
        <translation>Mid (front 10fps)</translation>
    </message>
    <message>
        <source>高（前方 30fps）</source>
        <translation>High (front 30fps)</translation>
    </message>
    <message>
        <source>1CH（前方）</source>
        <translation>1CH (front)</translation>
    </message>
    <message>
        <source>2CH（前方+後方）</source>
        <translation>2CH (front+rear)</translation>
    </message>
    <message>
        <source>自動</source>
        <translation>Auto</translation>
    </message>
    <message>
        <source>設定を保存</source>
        <translation>Save settings</translation>
    </message>
    <message>
        <source>閉じる</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>はい</source>
        <translation>Yes</translation>
    </message>
    <message>
        <source>いいえ</source>
        <translation>No</translation>
    </message>
    <message>
        <source>設定</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>Quillon  ドライブレコーダー設定ツール</source>
        <translation>Quillon  dashcam settings tool</translation>
    </message>
    <message>
        <source>ここで保存した設定は、SDカードからカメラにコピーされます。</source>
        <translation>The settings saved here are copied from the SD card to the camera.</translation>
    </message>
    <message>
        <source>映像出力選択</source>
        <translation>Video output</translation>
    </message>
    <message>
        <source>駐車録画モード</source>
        <translation>Parking recording</translation>
    </message>
    <message>
        <source>フレームレート「高」のときに選べます</source>
        <translation>Available at frame rate High</translation>
    </message>
    <message>
        <source>モーション検知感度</source>
        <translation>Motion sensitivity</translation>
    </message>
    <message>
        <source>音量</source>
        <translation>Sound</translation>
    </message>
    <message>
        <source>録音感度</source>
        <translation>Recording level</translation>
    </message>
    <message>
        <source>音声ガイド</source>
        <translation>Voice guide</translation>
    </message>
    <message>
        <source>録画</source>
        <translation>Recording</translation>
    </message>
    <message>
        <source>録画のフレームレートと、録画するカメラを選びます。</source>
        <translation>Choose the frame rate and the cameras that record.</translation>
    </message>
    <message>
        <source>フレームレート設定</source>
        <translation>Frame rate</translation>
    </message>
    <message>
        <source>低・中では駐車録画は使えません</source>
        <translation>No parking recording at Low or Mid</translation>
    </message>
    <message>
        <source>チャンネル</source>
        <translation>Channels</translation>
    </message>
    <message>
        <source>Gセンサー</source>
        <translation>G-sensor</translation>
    </message>
    <message>
        <source>Z軸（上下振動）を無視</source>
        <translation>Ignore Z (vertical shake)</translation>
    </message>
    <message>
        <source>衝撃検知のしきい値</source>
        <translation>Impact threshold</translation>
    </message>
    <message>
        <source>車両ナンバー</source>
        <translation>Number plate</translation>
    </message>
    <message>
        <source>編集する</source>
        <translation>Edit</translation>
    </message>
    <message>
        <source>お知らせ</source>
        <translation>Notice</translation>
    </message>
    <message>
        <source>車両ナンバーを編集する</source>
        <translation>Edit the number plate</translation>
    </message>
    <message>
        <source>設定ファイルを書き込めませんでした。設定は保存されていません。</source>
        <translation>The settings file could not be written. The settings were not saved.</translation>
    </message>
    <message>
        <source>閉じる(&amp;C)</source>
        <translation>&amp;Close</translation>
    </message>
    <message>
        <source>設定は保存されていません。</source>
        <translation>The settings were not saved.</translation>
    </message>
    <message>
        <source>設定をSDカードに保存しました。</source>
        <translation>The settings were saved to the SD card.</translation>
    </message>
    <message>
        <source>車両ナンバー情報を変更しますか？</source>
        <translation>Change the number plate?</translation>
    </message>
    <message>
        <source>車両ナンバーは6文字の英数字か記号</source>
        <translation>The number plate takes 6 letters, digits or signs</translation>
    </message>
    <message>
        <source>使用出来ない文字が含まれています．</source>
        <translation>It contains characters that cannot be used.</translation>
    </message>
    <message>
        <source>('-', '_', 'スペース'）を入力してください</source>
        <translation>('-', '_', space).</translation>
    </message>
    <message>
        <source>ビデオ出力</source>
        <translation>Video output</translation>
    </message>
</context>
</TS>
