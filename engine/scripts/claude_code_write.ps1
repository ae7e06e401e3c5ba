$ErrorActionPreference = 'Stop'
$key = $env:TWK_APIKEY
$baseUrl = $env:TWK_BASE_URL
$model = $env:TWK_MODEL
if ([string]::IsNullOrWhiteSpace($key)) { exit 1 }

function Save-Backup([string]$path) {
    $n = 1
    while (Test-Path -LiteralPath ($path + '.bak' + $n)) { $n++ }
    [IO.File]::Copy($path, $path + '.bak' + $n, $false)
}

$folder = [IO.Path]::GetDirectoryName($settingsPath)
if (-not (Test-Path -LiteralPath $folder -PathType Container)) { New-Item -ItemType Directory -Path $folder | Out-Null }

$settings = New-Object PSObject
$needsBackup = $false
if (Test-Path -LiteralPath $settingsPath -PathType Leaf) {
    $read = Read-JsonFile $settingsPath
    if ($read.Object) { $settings = $read.Document } else { $needsBackup = -not $read.Blank }
}
# An env that is not an object cannot hold the gateway keys: it is replaced,
# and everything else in the file is kept.
$envMember = $settings.PSObject.Properties['env']
$envIsObject = $null -ne $envMember -and $envMember.Value -is [Management.Automation.PSCustomObject]
if ($null -ne $envMember -and $null -ne $envMember.Value -and -not $envIsObject) { $needsBackup = $true }
# Keep the user's bytes before a document we cannot carry over is replaced.
if ($needsBackup) { Save-Backup $settingsPath }
if (-not $envIsObject) {
    $settings | Add-Member -NotePropertyName 'env' -NotePropertyValue (New-Object PSObject) -Force
}

$values = [ordered]@{
    'ANTHROPIC_BASE_URL' = $baseUrl
    'ANTHROPIC_AUTH_TOKEN' = $key
    'ANTHROPIC_MODEL' = $model
    'ANTHROPIC_DEFAULT_OPUS_MODEL' = $model
    'ANTHROPIC_DEFAULT_SONNET_MODEL' = $model
    'ANTHROPIC_DEFAULT_HAIKU_MODEL' = $model
    'ANTHROPIC_SMALL_FAST_MODEL' = $model
    'CLAUDE_CODE_ENABLE_GATEWAY_MODEL_DISCOVERY' = '1'
    'CLAUDE_CODE_USE_GATEWAY' = '1'
    'CLAUDE_CODE_DISABLE_REFUSAL_FALLBACK' = '1'
    'API_TIMEOUT_MS' = '600000'
}
foreach ($name in $values.Keys) {
    $settings.env | Add-Member -NotePropertyName $name -NotePropertyValue ([string]$values[$name]) -Force
}
$settings.env.PSObject.Properties.Remove('ANTHROPIC_API_KEY')
Write-JsonFile $settingsPath $settings

Remove-StoredApiKeys
exit 0
