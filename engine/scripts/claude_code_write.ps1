$ErrorActionPreference = 'Stop'
$key = $env:TWK_APIKEY
$baseUrl = $env:TWK_BASE_URL
$model = $env:TWK_MODEL
if ([string]::IsNullOrWhiteSpace($key)) { exit 1 }
# The file holds names that repeat or differ only in case: it is left as it is.
$exitAmbiguous = 3
# Written, with something the user must hear of: this plus the notes below.
$exitWrittenWithNotes = 16
$noteSettingsSetAside = 1
$noteRecordSetAside = 2
$noteStoredKeyLeft = 4

# What the record will hold for each name once ours are written: the value
# that stood before our first Apply, and the fingerprint of ours.
#  - A value that is still ours keeps the original recorded for it.
#  - Any other value is the user's: it becomes the original, whatever the
#    record said, so that a value we wrote is never taken for theirs.
#  - Without a record, a machine that an earlier version set up holds our
#    gateway, and then every name but ANTHROPIC_API_KEY holds our values.
function Get-NewEntries($record, $envObject) {
    $legacyOurs = $record.Legacy
    if ($record.State -eq 'None' -and $null -ne $envObject) {
        $url = $envObject.PSObject.Properties['ANTHROPIC_BASE_URL']
        $legacyOurs = ($null -ne $url -and $url.Value -is [string] -and $url.Value -ceq $baseUrl)
    }
    $values = Get-GatewayValues $key $baseUrl $model
    $entries = @{}
    foreach ($name in $gatewayNames) {
        $property = $null
        if ($null -ne $envObject) { $property = $envObject.PSObject.Properties[$name] }
        $entry = $record.Entries[$name]
        if ($null -ne $entry -and (Test-StillOurs $entry $property)) {
            $new = @{ HasOriginal = $entry.HasOriginal; Original = $entry.Original }
        } elseif ($legacyOurs -and $name -ne 'ANTHROPIC_API_KEY') {
            $new = @{ HasOriginal = $false; Original = $null }
        } else {
            $new = @{ HasOriginal = ($null -ne $property); Original = $null }
            if ($null -ne $property) { $new.Original = $property.Value }
        }
        $new.Written = $null
        if ($values.Contains($name)) { $new.Written = Get-Fingerprint $values[$name] }
        $entries[$name] = $new
    }
    return $entries
}

$folder = [IO.Path]::GetDirectoryName($settingsPath)
if (-not (Test-Path -LiteralPath $folder -PathType Container)) { New-Item -ItemType Directory -Path $folder | Out-Null }

$notes = 0
$settings = New-Object PSObject
$needsBackup = $false
if (Test-Path -LiteralPath $settingsPath -PathType Leaf) {
    $text = Read-StrictText $settingsPath
    if ($null -ne $text -and (Get-NameReport $text).Ambiguous) { exit $exitAmbiguous }
    $read = @{ Blank = $false; Object = $false; Document = $null }
    if ($null -ne $text) { $read = Read-JsonText $text }
    if ($read.Object) { $settings = $read.Document } else { $needsBackup = -not $read.Blank }
}
# An env that is not an object cannot hold the gateway keys: it is replaced,
# and everything else in the file is kept.
$envMember = $settings.PSObject.Properties['env']
$envObject = Get-EnvObject $settings
if ($null -ne $envMember -and $null -ne $envMember.Value -and $null -eq $envObject) { $needsBackup = $true }
# Keep the user's bytes before a document we cannot carry over is replaced.
if ($needsBackup) {
    [void](Save-Backup $settingsPath)
    $notes = $notes -bor $noteSettingsSetAside
}

# A record that cannot be read is kept beside, never in the way.
$record = Read-Record
if ($record.State -eq 'Unreadable') {
    [void](Save-Backup $originalsPath)
    [IO.File]::Delete($originalsPath)
    $notes = $notes -bor $noteRecordSetAside
    $record = @{ State = 'None'; Legacy = $false; Entries = @{} }
}
Write-Record (Get-NewEntries $record $envObject)

if ($null -eq $envObject) {
    $settings | Add-Member -NotePropertyName 'env' -NotePropertyValue (New-Object PSObject) -Force
}
$values = Get-GatewayValues $key $baseUrl $model
foreach ($name in $values.Keys) {
    $settings.env | Add-Member -NotePropertyName $name -NotePropertyValue ([string]$values[$name]) -Force
}
$settings.env.PSObject.Properties.Remove('ANTHROPIC_API_KEY')
Write-JsonFile $settingsPath $settings

if (Remove-StoredApiKeys) { $notes = $notes -bor $noteStoredKeyLeft }
if ($notes -ne 0) { exit ($exitWrittenWithNotes + $notes) }
exit 0
