$ErrorActionPreference = 'SilentlyContinue'
if (Test-Path -LiteralPath $settingsPath -PathType Leaf) {
    try {
        $settings = Read-JsonFile $settingsPath
        if ($settings -is [Management.Automation.PSCustomObject] -and $null -ne $settings.env) {
            $names = 'ANTHROPIC_AUTH_TOKEN', 'ANTHROPIC_API_KEY', 'ANTHROPIC_BASE_URL', 'ANTHROPIC_MODEL',
                'ANTHROPIC_DEFAULT_OPUS_MODEL', 'ANTHROPIC_DEFAULT_SONNET_MODEL', 'ANTHROPIC_DEFAULT_HAIKU_MODEL',
                'ANTHROPIC_SMALL_FAST_MODEL', 'CLAUDE_CODE_ENABLE_GATEWAY_MODEL_DISCOVERY', 'CLAUDE_CODE_USE_GATEWAY',
                'CLAUDE_CODE_DISABLE_REFUSAL_FALLBACK', 'API_TIMEOUT_MS'
            foreach ($name in $names) { $settings.env.PSObject.Properties.Remove($name) }
            Write-JsonFile $settingsPath $settings
        }
    } catch { }
}

Remove-StoredApiKeys
