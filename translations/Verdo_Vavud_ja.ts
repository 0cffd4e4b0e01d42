<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<!-- The analyser's window texts in Japanese; the source texts are its
     English ones. Applied to its widgets when they are shown
     (platform/WidgetTranslation.h). -->
<TS version="2.1" language="ja" sourcelanguage="en">
<context>
    <name>Verdo_Vavud</name>
    <message>
        <source>Verdo Driving Analysis</source>
        <translation>Verdo 運転分析</translation>
    </message>
    <message>
        <source>Select driving record :</source>
        <translation>走行記録の選択 :</translation>
    </message>
    <message>
        <source>Select driving period :</source>
        <translation>走行期間の選択 :</translation>
    </message>
    <message>
        <source>Browse</source>
        <translation>参照</translation>
    </message>
    <message>
        <source>Analysis setting</source>
        <translation>分析設定</translation>
    </message>
    <message>
        <source>Convert to Excel</source>
        <translation>Excelに変換</translation>
    </message>
    <message>
        <source>Print</source>
        <translation>印刷</translation>
    </message>
    <message>
        <source>Software Version</source>
        <translation>バージョン情報</translation>
    </message>
    <message>
        <source>Verdo</source>
        <translation>Verdo</translation>
    </message>
    <message>
        <source>Travel Log</source>
        <translation>走行記録</translation>
    </message>
    <message>
        <source>Parking / Stopping</source>
        <translation>駐車・停車</translation>
    </message>
    <message>
        <source>Over Speed</source>
        <translation>速度超過</translation>
    </message>
    <message>
        <source>Sudden Acceleration</source>
        <translation>急加速</translation>
    </message>
    <message>
        <source>Sudden Braking</source>
        <translation>急ブレーキ</translation>
    </message>
    <message>
        <source>Driving Report</source>
        <translation>運転日報</translation>
    </message>
    <message>
        <source>Verdo-driving Index</source>
        <translation>Verdo運転指数</translation>
    </message>
    <message>
        <source>Date</source>
        <translation>日付</translation>
    </message>
    <message>
        <source>Time</source>
        <translation>時刻</translation>
    </message>
    <message>
        <source>Distance[Km]</source>
        <translation>距離[Km]</translation>
    </message>
    <message>
        <source>Total</source>
        <translation>合計</translation>
    </message>
    <message>
        <source>Address :</source>
        <translation>住所 :</translation>
    </message>
    <message>
        <source>Address : </source>
        <translation>住所 : </translation>
    </message>
    <message>
        <source>Date and time :</source>
        <translation>日時 :</translation>
    </message>
    <message>
        <source>Criteria :</source>
        <translation>基準 :</translation>
    </message>
    <message>
        <source>Start</source>
        <translation>開始</translation>
    </message>
    <message>
        <source>End</source>
        <translation>終了</translation>
    </message>
    <message>
        <source>Speed</source>
        <translation>速度</translation>
    </message>
    <message>
        <source>Speed difference</source>
        <translation>速度差</translation>
    </message>
    <message>
        <source>Stay for</source>
        <translation>停車時間</translation>
    </message>
    <message>
        <source>Score</source>
        <translation>点数</translation>
    </message>
    <message>
        <source>Average speed[Km/h]</source>
        <translation>平均速度[Km/h]</translation>
    </message>
    <message>
        <source>Average Speed by Date</source>
        <translation>日付別の平均速度</translation>
    </message>
    <message>
        <source>Number of sudden accelerations</source>
        <translation>急加速の回数</translation>
    </message>
    <message>
        <source>Number of sudden braking</source>
        <translation>急ブレーキの回数</translation>
    </message>
    <message>
        <source>How the score is made</source>
        <translation>点数の付け方</translation>
    </message>
    <message>
        <source>Map</source>
        <translation>地図</translation>
    </message>
    <message>
        <source>Setting for Parking/Stopping</source>
        <translation>駐車・停車の設定</translation>
    </message>
    <message>
        <source>Setting for speed measurement</source>
        <translation>速度測定の設定</translation>
    </message>
    <message>
        <source>Setting for sudden acceleration</source>
        <translation>急加速の設定</translation>
    </message>
    <message>
        <source>Setting for sudden braking</source>
        <translation>急ブレーキの設定</translation>
    </message>
    <message>
        <source>Stay for (minutes)</source>
        <translation>停車時間 (分)</translation>
    </message>
    <message>
        <source>Stay for (seconds)</source>
        <translation>停車時間 (秒)</translation>
    </message>
    <message>
        <source>Stopped below speed (Km/h)</source>
        <translation>停車とみなす速度 (Km/h)</translation>
    </message>
    <message>
        <source>Sudden acceleration (km/h per second)</source>
        <translation>急加速 (毎秒 km/h)</translation>
    </message>
    <message>
        <source>Sudden braking (km/h per second)</source>
        <translation>急ブレーキ (毎秒 km/h)</translation>
    </message>
    <message>
        <source>Default setting: 100km/h</source>
        <translation>初期設定: 100km/h</translation>
    </message>
    <message>
        <source>Default setting: acceleration at 5km/h or more</source>
        <translation>初期設定: 5km/h以上の加速</translation>
    </message>
    <message>
        <source>Default setting: decelerate at 10km/h or more</source>
        <translation>初期設定: 10km/h以上の減速</translation>
    </message>
    <message>
        <source>Unit Distance</source>
        <translation>単位距離</translation>
    </message>
    <message>
        <source>Unit distance (Km)</source>
        <translation>単位距離 (Km)</translation>
    </message>
    <message>
        <source>Include idle time points in Verdo Vavud Index</source>
        <translation>アイドリング時間をVerdo Vavud指数に含める</translation>
    </message>
    <message>
        <source>Look up street addresses online (OpenStreetMap)</source>
        <translation>住所をオンラインで調べる (OpenStreetMap)</translation>
    </message>
    <message>
        <source>Log folder</source>
        <translation>ログフォルダー</translation>
    </message>
    <message>
        <source>Please select a folder:</source>
        <translation>フォルダーを選択してください:</translation>
    </message>
    <message>
        <source>Looking for the logs…</source>
        <translation>ログを探しています…</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>保存</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>キャンセル</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Print to file</source>
        <translation>ファイルに印刷</translation>
    </message>
    <message>
        <source>Print writes it to paper or PDF.</source>
        <translation>印刷で紙またはPDFに出力します。</translation>
    </message>
    <message>
        <source>There is nothing to print yet: press Verdo first.</source>
        <translation>まだ印刷するものがありません。先にVerdoを押してください。</translation>
    </message>
    <message>
        <source>Part of the Torvane dashcam viewer suite.</source>
        <translation>Torvaneドライブレコーダービューアの一部です。</translation>
    </message>
    <message>
        <source>Maps: Leaflet, © OpenStreetMap contributors.</source>
        <translation>地図: Leaflet, © OpenStreetMap contributors.</translation>
    </message>
    <message>
        <source>Stopping</source>
        <translation>停車</translation>
    </message>
    <message>
        <source>From</source>
        <translation>開始</translation>
    </message>
    <message>
        <source>To</source>
        <translation>終了</translation>
    </message>
    <message>
        <source>Penalties are divided by the distance in units of %1 Km: %2 Km / %1 = %3.</source>
        <translation>減点は走行距離を %1 Km 単位で割ります: %2 Km / %1 = %3。</translation>
    </message>
    <message>
        <source>Penalties are not divided: %1 Km is no more than one unit of distance.</source>
        <translation>減点は割りません: %1 Km は距離の 1 単位以下です。</translation>
    </message>
    <message>
        <source>%1: %2 times; %3 = %4%5</source>
        <translation>%1: %2 回; %3 = %4%5</translation>
    </message>
    <message>
        <source>Sudden acceleration</source>
        <translation>急加速</translation>
    </message>
    <message>
        <source>Sudden braking</source>
        <translation>急ブレーキ</translation>
    </message>
    <message>
        <source> = %1 points</source>
        <translation> = %1 点</translation>
    </message>
    <message>
        <source> (capped at 100)</source>
        <translation> (上限 100)</translation>
    </message>
    <message>
        <source>Parking/Stopping: %1 times, %2 s in all; every %3 s counts: %4 × 2.5 = %5%6</source>
        <translation>駐停車: %1 回、合計 %2 秒; %3 秒ごとに数えます: %4 × 2.5 = %5%6</translation>
    </message>
    <message>
        <source>Parking/Stopping: %1 times, not counted in the score (switched off in Analysis setting).</source>
        <translation>駐停車: %1 回、点数には数えません (分析設定で切っています)。</translation>
    </message>
    <message>
        <source>Score: 100 - %1 - %2 - %3 = %4%5, grade %6.</source>
        <translation>点数: 100 - %1 - %2 - %3 = %4%5、評価 %6。</translation>
    </message>
    <message>
        <source> (never below 0)</source>
        <translation> (0 未満にはなりません)</translation>
    </message>
    <message>
        <source>Grade A is the best grade.</source>
        <translation>評価 A が最高です。</translation>
    </message>
    <message>
        <source>For grade %1 (%2 or more) the penalties together must be at most %3 points; they are %4, most of it from %5.</source>
        <translation>評価 %1 (%2 点以上) には減点の合計が %3 点以下である必要があります; 今は %4 点で、最も多いのは%5です。</translation>
    </message>
    <message>
        <source>sudden acceleration</source>
        <translation>急加速</translation>
    </message>
    <message>
        <source>sudden braking</source>
        <translation>急ブレーキ</translation>
    </message>
    <message>
        <source>parking/stopping</source>
        <translation>駐停車</translation>
    </message>
    <message>
        <source>Offline: no map tiles. Routes and positions are drawn on a blank map.</source>
        <translation>オフライン: 地図タイルがありません。経路と位置は白地の地図に描きます。</translation>
    </message>
    <message>
        <source>The Verdo-driving Index has no list to convert; Print writes it to paper or PDF.</source>
        <translation>Verdo 運転指数には変換する一覧がありません。印刷で紙か PDF に出力できます。</translation>
    </message>
</context>
</TS>
